/*
 * Builds the enterprise tree in three steps. First come fixed radio groups with their check
 * sub-groups, then up to five check leaves for each directory record, each linked to that record,
 * then a sort of the leaves. LoadEnterpriseTree runs these steps in order. The group paths are
 * joined with backslashes from the same name constants when the groups are made and when leaves
 * are filed, so both sides must stay in step. Fields that cannot be read become empty values and
 * are counted in DirectoryProblems, which DirectoryProblemsText turns into a message.
 */
#include "frontends/common/enterprise_tree.h"

#include <charconv>
#include <iterator>

#include "frontends/common/enterprise_codes.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/common/trimmed_field.h"
#include "platform/locale/cp1251_literal.h"

namespace {

using namespace platform::literals;

// Group names, code page 1251.
const std::string kOwnership{"Форма собственности"_cp1251};
const std::string kStructures{"Интегрированные структуры"_cp1251};
const std::string kActivity{"Вид деятельности"_cp1251};
const std::string kRegions{"Регионы"_cp1251};
const std::string kIndustry{"Отрасль"_cp1251};
// The trailing blank lets a number be appended directly, so "структура " plus 3 gives "структура
// 3".
const std::string kStructure{"структура "_cp1251};
const std::string kState{"Государственная"_cp1251};
const std::string kJointStock{"Акционерная"_cp1251};

// The order matches KopfOf's FormGroup numbers 1 to 5, and FormGroup n is looked up as kForms[n -
// 1].
const std::string kForms[] = {
    std::string("ФКП"_cp1251),
    std::string("ФГУП"_cp1251),
    std::string("ОАО"_cp1251),
    std::string("ООО"_cp1251),
    std::string("ЗАО"_cp1251)};
// Indexed 0, 1 and 2 by the WD values 1, 2 and 8 in AddEnterpriseLeaves.
const std::string kActivities[] = {
    std::string("Промышленные"_cp1251),
    std::string("Научные"_cp1251),
    std::string("Прочие"_cp1251)};

// A decimal integer, or 0 when the text is not one.
int64_t NumberOr0(const std::string& Text) {
    int64_t v = 0;
    const char* end = Text.data() + Text.size();
    auto res = std::from_chars(Text.data(), end, v);
    // The whole text must be consumed. "12" gives 12 and "-5" gives -5, while "12a", an empty text
    // and a value beyond int64_t all give 0.
    return res.ec == std::errc() && res.ptr == end ? v : 0;
}

// A field's value as text; empty, with the first failure noted in Unread,
// when the value cannot be read.
std::string FieldText(TDBF_Data& Table, const std::string& Name, std::string& Unread) {
    try {
        return GetFieldByNameTrimmed(Table, Name).ToText();
    } catch (const std::exception& e) {
        // Later failures of the same record are dropped; the kept text reads like "поле KOPF: "
        // followed by the exception's message.
        if (Unread.empty()) Unread = std::string("поле "_cp1251) + Name + ": " + e.what();
        return {};
    }
}

void AddGroup(TTree& Tree, uint8_t Kind, const std::string& Name, const std::string& Path) {
    // Groups are made with the flag true and leaves with false, and a group carries no record.
    Tree.Add(NewSysNode(Kind, true, Name, 0), Path, nullptr);
}

void AddLeaf(TTree& Tree, const std::string& Name, const std::string& Path, TRec& Rec) {
    TreeClass* leaf = NewSysNode(kCheckNode, false, Name, 0);
    // Only a node the tree refused is deleted here; an added node is left to the tree.
    if (!Tree.Add(leaf, Path, &Rec)) delete leaf;
}

}  // namespace

std::string FormGroupName(uint8_t FormGroup) {
    // For example 3 gives kForms[2], "ОАО", 0 names the ownership group itself, and 6 or more
    // gives an empty text.
    if (FormGroup == 0) return kOwnership;
    return FormGroup <= std::size(kForms) ? kForms[FormGroup - 1] : std::string();
}

const std::string& IndustryGroupName() { return kIndustry; }

void AddFixedGroups(TTree& Tree) {
    // Top-level groups take an empty path, and each sub-group is added after the group its path
    // names.
    AddGroup(Tree, kRadioNode, kOwnership, "");
    for (const std::string& f : kForms) AddGroup(Tree, kCheckNode, f, kOwnership);
    AddGroup(Tree, kRadioNode, kStructures, "");
    // Six structure groups, matching the IS values 1 to 6 that AddEnterpriseLeaves accepts.
    for (int i = 1; i <= 6; ++i) AddGroup(Tree, kCheckNode, kStructure + std::to_string(i), kStructures);
    AddGroup(Tree, kRadioNode, kActivity, "");
    for (const std::string& a : kActivities) {
        AddGroup(Tree, kCheckNode, a, kActivity);
        // Each activity gets a state and a joint-stock sub-group, matching GOS values 1 and 2.
        AddGroup(Tree, kCheckNode, kState, kActivity + "\\" + a);
        AddGroup(Tree, kCheckNode, kJointStock, kActivity + "\\" + a);
    }
    AddGroup(Tree, kRadioNode, kRegions, "");
    std::string district;
    for (const RegionEntry& e : RegionTable()) {
        if (e.District != district) {
            district = e.District;
            AddGroup(Tree, kCheckNode, district, kRegions);
        }
        AddGroup(Tree, kCheckNode, e.Region, kRegions + "\\" + district);
    }
    // Industry has no sub-groups: every record's leaf goes straight into it.
    AddGroup(Tree, kRadioNode, kIndustry, "");
}

TRec ReadRecord(TDBF_Data& Table, std::string& Unread) {
    TRec r;
    // Keeps the first five characters; a shorter code is kept whole.
    r.EKOD = FieldText(Table, "EKOD", Unread).substr(0, 5);
    r.NAME_SOKR2 = FieldText(Table, "NAME_SOKR2", Unread);
    r.ADR = FieldText(Table, "ADR", Unread);
    r.DIR = FieldText(Table, "DIR", Unread);
    r.WD = static_cast<uint8_t>(NumberOr0(FieldText(Table, "WD", Unread)));
    const std::string gos = FieldText(Table, "GOS_SECTOR", Unread);
    // An empty field counts as byte 0, which gives GOS 0.
    const auto first = gos.empty() ? 0 : static_cast<unsigned char>(gos[0]);
    r.GOS = first == 0xC0 ? 2 : first == 0xC3 ? 1 : 0;  // "А" joint-stock, "Г" state
    // A KOPF that is not a number becomes 0, which gives an empty text and group 0.
    const KopfEntry kopf = KopfOf(NumberOr0(FieldText(Table, "KOPF", Unread)));
    r.FormGroup = kopf.FormGroup;
    r.KOPFText = kopf.Text;
    r.IS = static_cast<uint8_t>(NumberOr0(FieldText(Table, "IS", Unread)));
    r.KOD_OKRUG = static_cast<uint16_t>(NumberOr0(FieldText(Table, "KOD_OKRUG", Unread)));
    r.KFSText = KfsText(NumberOr0(FieldText(Table, "KFS", Unread)));
    return r;
}

void AddEnterpriseLeaves(TTree& Tree, TRec& Rec, const std::string& NumbInIs) {
    // Groups 1 to 5 index kForms as FormGroup - 1; group 0 files no ownership leaf.
    if (Rec.FormGroup >= 1 && Rec.FormGroup <= 5) AddLeaf(Tree, Rec.NAME_SOKR2, kOwnership + "\\" + kForms[Rec.FormGroup - 1], Rec);
    // For example IS 3 with Numb_in_is "12" files the leaf "12 - " plus the short name under the
    // path of the structures group followed by "\структура 3".
    if (Rec.IS >= 1 && Rec.IS <= 6)
        AddLeaf(Tree, NumbInIs + " - " + Rec.NAME_SOKR2, kStructures + "\\" + kStructure + std::to_string(Rec.IS), Rec);
    // WD 1, 2 and 8 choose the activity; any other value, or GOS 0, files no activity leaf.
    const int activity = Rec.WD == 1 ? 0 : Rec.WD == 2 ? 1 : Rec.WD == 8 ? 2 : -1;
    if (activity >= 0 && Rec.GOS != 0)
        AddLeaf(Tree, Rec.NAME_SOKR2, kActivity + "\\" + kActivities[activity] + "\\" + (Rec.GOS == 1 ? kState : kJointStock), Rec);
    if (const RegionEntry* region = FindRegion(Rec.KOD_OKRUG))
        AddLeaf(Tree, Rec.NAME_SOKR2, kRegions + "\\" + region->District + "\\" + region->Region, Rec);
    // Every record gets an industry leaf, even one whose other codes file nothing.
    AddLeaf(Tree, Rec.NAME_SOKR2, kIndustry, Rec);
}

std::vector<TRec> ReadDirectory(TTree& Tree, const std::string& DirectoryPath, DirectoryProblems* Problems) {
    std::vector<TRec> recs;
    DefaultStrType = 1;
    std::unique_ptr<TDBF_Data> table = TDBF_Data::CreateOpen(DirectoryPath, "r", okOnce, true, true);
    // A closed table gives an empty vector, and the tree keeps only its fixed groups.
    if (!table->IsOpen()) return recs;  // no directory: the fixed groups alone
    table->First(true);
    // Sized once: the leaves refer to the elements.
    recs.resize(table->RecordCount());
    // Stops at the table's end or at the count, whichever comes first. Elements past a short table
    // stay default records.
    for (size_t i = 0; !table->Eof() && i < recs.size(); ++i) {
        std::string unread;
        recs[i] = ReadRecord(*table, unread);
        AddEnterpriseLeaves(Tree, recs[i], FieldText(*table, "Numb_in_is", unread));
        // The post-increment counts every record with a failed field, but only the first such
        // record (numbered from 1) sets First.
        if (!unread.empty() && Problems != nullptr && Problems->UnreadRecords++ == 0)
            Problems->First = std::string("запись "_cp1251) + std::to_string(i + 1) + ", " + unread;
        table->Next(true);
    }
    table->Close();
    return recs;
}

bool CompareNodes(TreeClass* A, TreeClass* B) {
    // True only when both nodes are leaves and A's name bytes are greater, so no group is ever
    // compared as out of order.
    return dynamic_cast<TTreeFile*>(A) && dynamic_cast<TTreeFile*>(B) && NameBytesGreater(A->Name, B->Name);
}

void SortEnterpriseTree(TTree& Tree) {
    // Groups never move and no leaf passes one, as with neighbour swaps
    // that CompareNodes allows between leaves only.
    Tree.SortAll(CompareNodes, [](const TreeClass* node) { return dynamic_cast<const TTreeFile*>(node) == nullptr; });
}

std::vector<TRec> LoadEnterpriseTree(TTree& Tree, const std::string& DirectoryPath, DirectoryProblems* Problems) {
    // The groups must exist before ReadDirectory files leaves under their paths, and the sort runs
    // only once all leaves are in.
    AddFixedGroups(Tree);
    std::vector<TRec> recs = ReadDirectory(Tree, DirectoryPath, Problems);
    SortEnterpriseTree(Tree);
    Tree.SetExpanded(true);
    // -1 leaves no row selected after loading.
    Tree.SelectedRow = -1;
    Tree.Refresh();
    // The returned vector owns the records the leaves point to. Moving it out keeps its element
    // buffer, so the caller must keep it alive while the leaves are used.
    return recs;
}

std::string DirectoryProblemsText(const std::string& DirectoryPath, const DirectoryProblems& Problems) {
    // No unread record gives an empty text. Otherwise the message names DirectoryPath with ".dbf",
    // the count, and the first record's failure.
    if (Problems.UnreadRecords == 0) return {};
    return std::string("Справочник предприятий "_cp1251) + DirectoryPath + ".dbf: " +
           std::string("записей, в которых не удалось прочитать поле, "_cp1251) + std::to_string(Problems.UnreadRecords) +
           std::string("; такие поля считаются пустыми. Первая: "_cp1251) + Problems.First;
}
