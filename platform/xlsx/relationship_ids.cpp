#include "platform/xlsx/relationship_ids.h"

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform::xlsx {
namespace {

// Ids not yet in use, "rId1" and up.
class FreshIds {
public:
    explicit FreshIds(std::set<std::string> used) : used_(std::move(used)) {}
    std::string Next() {
        std::string id;
        do id = "rId" + std::to_string(next_++);
        while (!used_.insert(id).second);
        return id;
    }

private:
    std::set<std::string> used_;
    int next_ = 1;
};

bool IsRelationshipReference(const pugi::xml_attribute& a) {
    const std::string_view name = a.name();
    return name.size() > 3 && name.substr(name.size() - 3) == ":id";
}

}  // namespace

void SeparateRelationshipIds(BookModel& book) {
    std::set<std::string> all;
    for (const auto& sheet : book.sheets) all.insert(sheet->relId);
    for (const std::string* id : {&book.stylesRelId, &book.stringsRelId}) all.insert(*id);
    for (const Relationship& r : book.workbookRels) all.insert(r.id);
    all.erase(std::string());
    FreshIds fresh(all);

    // Two sheets never share a part, so their Ids are distinct already.
    std::set<std::string> model;  // held by a sheet, the formats or the strings
    for (const auto& sheet : book.sheets) model.insert(sheet->relId);
    for (std::string* id : {&book.stylesRelId, &book.stringsRelId})
        if (!id->empty() && !model.insert(*id).second) *id = fresh.Next();

    std::set<std::string> taken = model;
    std::map<std::string, std::string> moved;  // an Id the model holds -> the kept relationship's new Id
    for (Relationship& r : book.workbookRels) {
        if (taken.insert(r.id).second) continue;
        const std::string id = fresh.Next();
        if (model.count(r.id)) moved.emplace(r.id, id);
        taken.insert(id);
        r.id = id;
    }
    if (moved.empty() || !book.workbookXml) return;
    // The list of sheets is written anew; what is left refers to kept
    // relationships only.
    struct Mover : pugi::xml_tree_walker {
        const std::map<std::string, std::string>& moved;
        explicit Mover(const std::map<std::string, std::string>& m) : moved(m) {}
        bool for_each(pugi::xml_node& node) override {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                if (!IsRelationshipReference(a)) continue;
                auto to = moved.find(a.value());
                if (to != moved.end()) a.set_value(to->second.c_str());
            }
            return true;
        }
    } mover(moved);
    book.workbookXml->traverse(mover);
}

}  // namespace platform::xlsx
