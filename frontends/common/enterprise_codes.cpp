/*
 * Maps the directory's numeric codes to code page 1251 texts. KfsText and KopfOf switch on the
 * number and give an empty text, plus group 0 for KOPF, for any number they do not list. The
 * regions live in one static table, built on the first call to RegionTable and searched from its
 * start by FindRegion. The KOPF group numbers 1 to 5 index the five legal-form groups of the
 * enterprise tree, and the table's district order decides the order in which that tree adds its
 * district groups.
 */
#include "frontends/common/enterprise_codes.h"

#include <algorithm>

#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

// Eleven numbers are listed, and each call builds a new string. For example 16 gives the
// private-ownership text, while 14 is not listed and gives an empty text.
std::string KfsText(int64_t Kfs) {
    switch (Kfs) {
        case 11:
            return std::string("государственная собственность"_cp1251);
        case 12:
            return std::string("федеральная собственность"_cp1251);
        case 13:
            return std::string("собственность субъектов Российской Федерации"_cp1251);
        case 16:
            return std::string("частная собственность"_cp1251);
        case 17:
            return std::string("смешанная российская собственность"_cp1251);
        case 31:
            return std::string("совместная федеральная и иностранная собственность"_cp1251);
        case 32:
            return std::string("совместная собственность субъектов Российской Федерации и иностранная собственность"_cp1251);
        case 40:
            return std::string("смешанная российская собственность с долей государственной собственности"_cp1251);
        case 41:
            return std::string("смешанная российская собственность с долей федеральной собственности"_cp1251);
        case 42:
            return std::string("смешанная российская собственность с долей собственности субъектов Российской Федерации"_cp1251);
        case 43:
            return std::string("смешанная российская собственность с долями федеральной собственности и собственности субъектов Российской Федерации"_cp1251);
        default:
            return {};
    }
}

// Only five numbers get a sub-group: 41 to 1, 42 to 2, 47 to 3, 65 to 4 and 67 to 5. These are the
// positions of the legal-form groups in the tree plus one. Numbers 40, 81 and 82 keep their text
// but have group 0, so such an enterprise gets no ownership leaf.
KopfEntry KopfOf(int64_t Kopf) {
    switch (Kopf) {
        case 40:
            return {std::string("унитарное предприятие"_cp1251), 0};
        case 41:
            return {std::string("унитарное предприятие, основанное на праве оперативного управления"_cp1251), 1};
        case 42:
            return {std::string("унитарное предприятие, основанное на праве хозяйственного ведения"_cp1251), 2};
        case 47:
            return {std::string("открытое акционерное общество"_cp1251), 3};
        case 65:
            return {std::string("общество с ограниченной ответственностью"_cp1251), 4};
        case 67:
            return {std::string("закрытое акционерное общество"_cp1251), 5};
        case 81:
            return {std::string("учреждение"_cp1251), 0};
        case 82:
            return {std::string("государственная корпорация"_cp1251), 0};
        // An empty KopfEntry has an empty text and, through its member initializer, FormGroup 0.
        default:
            return {};
    }
}

const std::vector<RegionEntry>& RegionTable() {
    // The static local is built once, on the first call. AddFixedGroups starts a new district
    // group whenever an entry's district differs from the previous entry's, so the entries of one
    // district must stay next to each other here.
    static const std::vector<RegionEntry> table = {
        {1101, std::string("Центральный ФО"_cp1251), std::string("Белгородская область"_cp1251)},
        {1102, std::string("Центральный ФО"_cp1251), std::string("Брянская область"_cp1251)},
        {1103, std::string("Центральный ФО"_cp1251), std::string("Владимирская область"_cp1251)},
        {1107, std::string("Центральный ФО"_cp1251), std::string("Костромская область"_cp1251)},
        {1110, std::string("Центральный ФО"_cp1251), std::string("г.Москва"_cp1251)},
        {1111, std::string("Центральный ФО"_cp1251), std::string("Московская область"_cp1251)},
        {1113, std::string("Центральный ФО"_cp1251), std::string("Рязанская область"_cp1251)},
        {1115, std::string("Центральный ФО"_cp1251), std::string("Тамбовская область"_cp1251)},
        {1117, std::string("Центральный ФО"_cp1251), std::string("Тульская область"_cp1251)},
        {2206, std::string("Северо-Западный ФО"_cp1251), std::string("г.Санкт-Петербург"_cp1251)},
        {2207, std::string("Северо-Западный ФО"_cp1251), std::string("Ленинградская область"_cp1251)},
        {3312, std::string("Южный ФО"_cp1251), std::string("Волгоградская область"_cp1251)},
        {3313, std::string("Южный ФО"_cp1251), std::string("Ростовская область"_cp1251)},
        {4401, std::string("Приволжский ФО"_cp1251), std::string("Республика Башкортостан"_cp1251)},
        {4402, std::string("Приволжский ФО"_cp1251), std::string("Республика Марий Эл"_cp1251)},
        {4403, std::string("Приволжский ФО"_cp1251), std::string("Республика Молдовия"_cp1251)},
        {4404, std::string("Приволжский ФО"_cp1251), std::string("Республика Татарстан (Татарстан)"_cp1251)},
        {4406, std::string("Приволжский ФО"_cp1251), std::string("Чувашская Ресрублика (Чаваш Республики)"_cp1251)},
        {4407, std::string("Приволжский ФО"_cp1251), std::string("Кировская область"_cp1251)},
        {4408, std::string("Приволжский ФО"_cp1251), std::string("Нижегородская область"_cp1251)},
        {4409, std::string("Приволжский ФО"_cp1251), std::string("Оренбургская область"_cp1251)},
        {4410, std::string("Приволжский ФО"_cp1251), std::string("Пензенская область"_cp1251)},
        {4411, std::string("Приволжский ФО"_cp1251), std::string("Пермская область"_cp1251)},
        {4412, std::string("Приволжский ФО"_cp1251), std::string("Самарская область"_cp1251)},
        {4413, std::string("Приволжский ФО"_cp1251), std::string("Саратовская область"_cp1251)},
        {5501, std::string("Уральский ФО"_cp1251), std::string("Курганская область"_cp1251)},
        {5502, std::string("Уральский ФО"_cp1251), std::string("Свердловская область"_cp1251)},
        {5504, std::string("Уральский ФО"_cp1251), std::string("Челябинская область"_cp1251)},
        {6605, std::string("Сибирский ФО"_cp1251), std::string("Алтайский край"_cp1251)},
        {6606, std::string("Сибирский ФО"_cp1251), std::string("Красноярский край"_cp1251)},
        {6608, std::string("Сибирский ФО"_cp1251), std::string("Кемеровская область"_cp1251)},
        {6609, std::string("Сибирский ФО"_cp1251), std::string("Новосибирская область"_cp1251)},
        {6611, std::string("Сибирский ФО"_cp1251), std::string("Томская область"_cp1251)},
        {7703, std::string("Дальневосточный ФО"_cp1251), std::string("Хабаровский край"_cp1251)},
    };
    // The reference stays valid for the whole run, and FindRegion hands out pointers into this
    // same vector.
    return table;
}

const RegionEntry* FindRegion(uint16_t Code) {
    const auto& table = RegionTable();
    // Linear search that takes the first matching entry. A KOD_OKRUG that was not a number reaches
    // here as 0, which no entry has, so the result is null.
    auto it = std::find_if(table.begin(), table.end(), [Code](const RegionEntry& e) { return e.Code == Code; });
    return it == table.end() ? nullptr : &*it;
}
