/*
 * Builds a small DBF directory table in a temporary folder, loads it with LoadEnterpriseTree, and
 * checks the tree, the records and the ticked-leaf selection. Directory writes kRows with code
 * page 1251 texts through a data object with StrType 1, and the file ends up holding code page 866
 * bytes. TreeOwner supplies a windowless TTree, collects its error lines and frees its nodes when
 * it goes away. NodeLines saves the tree as text and drops the heading, so that the node lines can
 * be compared with kExpected.
 */
#include "frontends/common/enterprise_tree.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/dbf/dbf_tables.h"
#include "foundation/text/text_utils.h"
#include "foundation/tree/tree_file.h"
#include "frontends/common/selectable_nodes.h"
#include "platform/locale/cp1251_literal.h"
#include "tests/support/code_pages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

using namespace platform::literals;
using platform::Variant;

namespace {

// One row per record in field order. Deleted rows are still loaded: each test expects twelve
// records, and "1st" and "Бета" appear in the tree.
struct Row {
    const char *ekod, *name;
    int wd;
    const char* gos;
    int kfs, kopf, okrug, is, numb;
    bool deleted;
};

// Every KFS and KOPF code and some outside the tables, regions in and out
// of the table, two deleted records, names that test the byte order.
const Row kRows[] = {
    {"1234567", "Завод", 1, "Г", 11, 41, 1101, 3, 12, false},
    {"00002", "авиа", 2, "АО", 12, 42, 2206, 0, 0, false},
    {"00003", "Ёлка", 8, "Г", 13, 47, 7703, 6, 1, false},
    {"00004", "ёж", 264, "А", 16, 65, 1105, 7, 5, false},
    {"00005", "Zeta", 1, "", 17, 67, 4404, 0, 0, false},
    {"00006", "1st", 3, "Г", 31, 40, 0, 0, 0, true},
    {"00007", "Бета", 2, " Г", 32, 81, 5504, 1, 7, true},  // read trimmed: "Г"
    {"00008", "бета", 1, "Г", 40, 82, 1101, 3, 2, false},
    {"00009", "Завод", 1, "Г", 41, 99, 1101, 0, 0, false},
    {"00010", "Alfa", 0, "x", 42, 0, 0, 0, 0, false},
    {"00011", "ООО Ромашка", 2, "А", 43, 65, 3313, 0, 0, false},
    {"00012", "  омега  ", 0, "", 99, 39, 0, 263, 0, false},
};

// The directory table in a temporary folder, its texts stored in code page 866.
struct Directory {
    testsupport::TempFolder dir;
    std::string base = dir.Path() + "/SPRPR";

    Directory() {
        DBFLogFlag = false;
        TDBF_Fields f;
        for (auto [name, type, len, dec] : std::initializer_list<std::tuple<const char*, char, int, int>>{
                 {"EKOD", 'C', 8, 0}, {"NAME_SOKR2", 'C', 20, 0}, {"ADR", 'C', 10, 0}, {"DIR", 'C', 10, 0},
                 {"WD", 'N', 3, 0}, {"GOS_SECTOR", 'C', 4, 0}, {"KFS", 'N', 2, 0}, {"KOPF", 'N', 2, 0},
                 {"KOD_OKRUG", 'N', 4, 0}, {"IS", 'N', 3, 0}, {"Numb_in_is", 'N', 3, 0}})
            AddField(f, name, type, static_cast<uint16_t>(len), static_cast<uint8_t>(dec), false);
        // EKOD is 8 characters wide in the table, but the loader keeps 5, so "1234567" reads back
        // as "12345" in RecordFields.
        CreateBase(base, f, false);
        TDBF_Data d;
        d.StrType = 1;
        EXPECT_TRUE(d.Open(base, "rw", okOnce, true, true));
        for (const Row& r : kRows) {
            d.Append(true);
            d.SetFieldByName("EKOD", Variant::FromString(r.ekod));
            // The names are converted to 1251 here, and the StrType set above stores them in the
            // file as 866.
            d.SetFieldByName("NAME_SOKR2", Variant::FromString(testsupport::Cp1251(r.name)));
            d.SetFieldByName("ADR", Variant::FromString(std::string("ул. 1"_cp1251)));
            d.SetFieldByName("DIR", Variant::FromString(std::string("Иванов"_cp1251)));
            d.SetFieldByName("WD", Variant::FromInt(r.wd));
            d.SetFieldByName("GOS_SECTOR", Variant::FromString(testsupport::Cp1251(r.gos)));
            d.SetFieldByName("KFS", Variant::FromInt(r.kfs));
            d.SetFieldByName("KOPF", Variant::FromInt(r.kopf));
            d.SetFieldByName("KOD_OKRUG", Variant::FromInt(r.okrug));
            d.SetFieldByName("IS", Variant::FromInt(r.is));
            d.SetFieldByName("Numb_in_is", Variant::FromInt(r.numb));
            // The deleted mark is both set on the record and passed to WriteCurrent.
            d.SetDeleted(r.deleted);
            EXPECT_TRUE(d.WriteCurrent(true, r.deleted));
        }
        EXPECT_TRUE(d.Close());
    }
};

// The node lines of the tree's text file.
std::string NodeLines(TTree& tree, const std::string& path) {
    SaveTree(tree, path, 0, false);
    std::string text = ReadFileBytes(path);
    size_t at = 0;
    // Each find starts just past the previous CRLF, so after eight rounds at points at the first
    // node line.
    for (int i = 0; i < 8; ++i) at = text.find("\r\n", at) + 2;  // the heading, AUTO and the root line
    return text.substr(at);
}

// A tree without a window, as the directory is loaded into; the log line of
// its drawing without canvas is kept here instead of in a file.
struct TreeOwner {
    // Built like MakeTree in the tree test helpers: no parents or window, named "T".
    TTree tree{nullptr, nullptr, nullptr, "T"};
    std::vector<std::string> log;
    TreeOwner() {
        // The sink captures this, so the destructor clears it before the owner and its log are
        // gone.
        SetTreeErrorSink([this](const std::string& line) { log.push_back(line); });
    }
    ~TreeOwner() {
        SetTreeErrorSink(nullptr);
        tree.FreeAll();
    }
};

// Each line is "+" for a group or "-" for a leaf, after one "|" per level of depth. Top groups end
// in "(*f)" and all others in "(#f)". The UTF-8 source is turned into 1251 bytes by the literal.
// Under the last group, leaves sort by their 1251 bytes, so Ё and ё come before the capitals, and
// all capitals come before lowercase.
constexpr std::string_view kExpected = R"(+ Форма собственности(*f)
|+ ФКП(#f)
||- Завод(#f)
|+ ФГУП(#f)
||- авиа(#f)
|+ ОАО(#f)
||- Ёлка(#f)
|+ ООО(#f)
||- ёж(#f)
||- ООО Ромашка(#f)
|+ ЗАО(#f)
||- Zeta(#f)
+ Интегрированные структуры(*f)
|+ структура 1(#f)
||- 7 - Бета(#f)
|+ структура 2(#f)
|+ структура 3(#f)
||- 12 - Завод(#f)
||- 2 - бета(#f)
|+ структура 4(#f)
|+ структура 5(#f)
|+ структура 6(#f)
||- 1 - Ёлка(#f)
+ Вид деятельности(*f)
|+ Промышленные(#f)
||+ Государственная(#f)
|||- Завод(#f)
|||- Завод(#f)
|||- бета(#f)
||+ Акционерная(#f)
|+ Научные(#f)
||+ Государственная(#f)
|||- Бета(#f)
||+ Акционерная(#f)
|||- ООО Ромашка(#f)
|||- авиа(#f)
|+ Прочие(#f)
||+ Государственная(#f)
|||- Ёлка(#f)
||+ Акционерная(#f)
|||- ёж(#f)
+ Регионы(*f)
|+ Центральный ФО(#f)
||+ Белгородская область(#f)
|||- Завод(#f)
|||- Завод(#f)
|||- бета(#f)
||+ Брянская область(#f)
||+ Владимирская область(#f)
||+ Костромская область(#f)
||+ г.Москва(#f)
||+ Московская область(#f)
||+ Рязанская область(#f)
||+ Тамбовская область(#f)
||+ Тульская область(#f)
|+ Северо-Западный ФО(#f)
||+ г.Санкт-Петербург(#f)
|||- авиа(#f)
||+ Ленинградская область(#f)
|+ Южный ФО(#f)
||+ Волгоградская область(#f)
||+ Ростовская область(#f)
|||- ООО Ромашка(#f)
|+ Приволжский ФО(#f)
||+ Республика Башкортостан(#f)
||+ Республика Марий Эл(#f)
||+ Республика Молдовия(#f)
||+ Республика Татарстан (Татарстан)(#f)
|||- Zeta(#f)
||+ Чувашская Ресрублика (Чаваш Республики)(#f)
||+ Кировская область(#f)
||+ Нижегородская область(#f)
||+ Оренбургская область(#f)
||+ Пензенская область(#f)
||+ Пермская область(#f)
||+ Самарская область(#f)
||+ Саратовская область(#f)
|+ Уральский ФО(#f)
||+ Курганская область(#f)
||+ Свердловская область(#f)
||+ Челябинская область(#f)
|||- Бета(#f)
|+ Сибирский ФО(#f)
||+ Алтайский край(#f)
||+ Красноярский край(#f)
||+ Кемеровская область(#f)
||+ Новосибирская область(#f)
||+ Томская область(#f)
|+ Дальневосточный ФО(#f)
||+ Хабаровский край(#f)
|||- Ёлка(#f)
+ Отрасль(*f)
|- 1st(#f)
|- Alfa(#f)
|- Zeta(#f)
|- Ёлка(#f)
|- ёж(#f)
|- Бета(#f)
|- Завод(#f)
|- Завод(#f)
|- ООО Ромашка(#f)
|- авиа(#f)
|- бета(#f)
|- омега(#f)
)"_cp1251;

}  // namespace

TEST(EnterpriseDirectory, TheWholeTreeInItsTextForm) {
    Directory table;
    // Stored in code page 866: "Завод" is 87 A0 A2 AE A4 in the file.
    EXPECT_NE(ReadFileBytes(table.base + ".dbf").find("\x87\xA0\xA2\xAE\xA4"), std::string::npos);
    TreeOwner t;
    std::vector<TRec> recs = LoadEnterpriseTree(t.tree, table.base);
    ASSERT_EQ(recs.size(), std::size(kRows));

    // Splitting at "\n" and skipping empty pieces drops the literal's final empty line; CRLF is
    // then added to match what SaveTree writes.
    std::string want;
    for (const std::string& line : SplitString(std::string(kExpected), "\n"))
        if (!line.empty()) want += line + "\r\n";
    EXPECT_EQ(NodeLines(t.tree, table.dir.Path() + "/tree.txt"), want);

    // Equal names keep the file order; each leaf refers to its record.
    auto* central = static_cast<TreeDir*>(t.tree.Find(std::string("Регионы\\Центральный ФО\\Белгородская область"_cp1251)));
    ASSERT_NE(central, nullptr);
    // Rows 0, 7 and 8 share region 1101. Sorting by name puts the two "Завод" rows, 0 then 8 in
    // file order, before row 7. Data points into the returned vector, so the vector must stay
    // alive and unresized while the tree is used.
    EXPECT_EQ(central->Items[0]->Data, &recs[0]);
    EXPECT_EQ(central->Items[1]->Data, &recs[8]);
    EXPECT_EQ(central->Items[2]->Data, &recs[7]);

    // The top groups are shown, their children not; no row is selected.
    EXPECT_TRUE(t.tree.Items[0]->Shown);
    EXPECT_FALSE(static_cast<TreeDir*>(t.tree.Items[0])->Items[0]->Shown);
    EXPECT_EQ(t.tree.SelectedRow, -1);
}

TEST(EnterpriseDirectory, RecordFields) {
    Directory table;
    TreeOwner t;
    std::vector<TRec> recs = LoadEnterpriseTree(t.tree, table.base);
    ASSERT_EQ(recs.size(), std::size(kRows));
    struct Want {
        const char* ekod;
        int wd, gos, form, is, okrug;
    } want[] = {{"12345", 1, 1, 1, 3, 1101}, {"00002", 2, 2, 2, 0, 2206}, {"00003", 8, 1, 3, 6, 7703},
                {"00004", 8, 2, 4, 7, 1105}, {"00005", 1, 0, 5, 0, 4404}, {"00006", 3, 1, 0, 0, 0},
                {"00007", 2, 1, 0, 1, 5504}, {"00008", 1, 1, 0, 3, 1101}, {"00009", 1, 1, 0, 0, 1101},
                {"00010", 0, 0, 0, 0, 0},    {"00011", 2, 2, 4, 0, 3313}, {"00012", 0, 0, 0, 7, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        const TRec& r = recs[i];
        EXPECT_EQ(r.EKOD, want[i].ekod) << i;
        EXPECT_EQ(r.WD, want[i].wd) << i;
        EXPECT_EQ(r.GOS, want[i].gos) << i;
        EXPECT_EQ(r.FormGroup, want[i].form) << i;
        EXPECT_EQ(r.IS, want[i].is) << i;
        EXPECT_EQ(r.KOD_OKRUG, want[i].okrug) << i;
        EXPECT_EQ(r.ADR, "ул. 1"_cp1251) << i;
        EXPECT_EQ(r.DIR, "Иванов"_cp1251) << i;
        // Every code in the tables has a text, those outside none.
        EXPECT_EQ(r.KFSText.empty(), kRows[i].kfs == 99) << i;
        EXPECT_EQ(r.KOPFText.empty(), kRows[i].kopf == 99 || kRows[i].kopf == 0 || kRows[i].kopf == 39) << i;
    }
    EXPECT_EQ(recs[11].NAME_SOKR2, "омега"_cp1251);  // read trimmed
    EXPECT_EQ(recs[0].KFSText, "государственная собственность"_cp1251);
    EXPECT_EQ(recs[10].KFSText, "смешанная российская собственность с долями федеральной собственности и "
                                  "собственности субъектов Российской Федерации"_cp1251);
    EXPECT_EQ(recs[0].KOPFText, "унитарное предприятие, основанное на праве оперативного управления"_cp1251);
    EXPECT_EQ(recs[5].KOPFText, "унитарное предприятие"_cp1251);
    EXPECT_EQ(recs[8].KOPFText, "");
}

// Row 6, region 5504, is the only leaf under this region.
TEST(EnterpriseDirectory, TickedLeavesGiveTheirRecords) {
    Directory table;
    TreeOwner t;
    std::vector<TRec> recs = LoadEnterpriseTree(t.tree, table.base);
    TreeClass* leaf = t.tree.Find(std::string("Регионы\\Уральский ФО\\Челябинская область>1"_cp1251));
    ASSERT_NE(leaf, nullptr);
    // Ticks the leaf; CollectData then returns the Data pointer of each ticked leaf, here only
    // &recs[6].
    leaf->ClickAt(0, 0);
    VPArray data;
    t.tree.CollectData(data);
    EXPECT_EQ(data, (VPArray{&recs[6]}));
}

// Without a table there are no records, but the fixed groups remain: 5 top groups, 5 and 6
// subgroups, 3 activity groups with 2 each (9 nodes), 7 districts and 34 regions. That makes 66
// nodes in all.
TEST(EnterpriseDirectory, MissingTableGivesTheFixedGroupsOnly) {
    testsupport::TempFolder dir;
    TreeOwner t;
    EXPECT_TRUE(LoadEnterpriseTree(t.tree, dir.Path() + "/none").empty());
    EXPECT_EQ(t.tree.Count, 5u);
    EXPECT_EQ(t.tree.CountAll(), 5 + 5 + 6 + 9 + 7 + 34);

    // A table that has only an EKOD field and no records gives the same fixed groups.
    TDBF_Fields f;  // a table without records
    AddField(f, "EKOD", 'C', 5, 0, false);
    CreateBase(dir.Path() + "/empty", f, false);
    TreeOwner e;
    EXPECT_TRUE(LoadEnterpriseTree(e.tree, dir.Path() + "/empty").empty());
    EXPECT_EQ(e.tree.CountAll(), t.tree.CountAll());
}
