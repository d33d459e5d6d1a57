#include "frontends/common/enterprise_tree.h"

#include <charconv>

#include "frontends/common/enterprise_codes.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/common/trimmed_field.h"

namespace {

// Group names, code page 1251.
const std::string kOwnership = "\xD4\xEE\xF0\xEC\xE0 \xF1\xEE\xE1\xF1\xF2\xE2\xE5\xED\xED\xEE\xF1\xF2\xE8";  // Форма собственности
const std::string kStructures = "\xC8\xED\xF2\xE5\xE3\xF0\xE8\xF0\xEE\xE2\xE0\xED\xED\xFB\xE5 \xF1\xF2\xF0\xF3\xEA\xF2\xF3\xF0\xFB";  // Интегрированные структуры
const std::string kActivity = "\xC2\xE8\xE4 \xE4\xE5\xFF\xF2\xE5\xEB\xFC\xED\xEE\xF1\xF2\xE8";  // Вид деятельности
const std::string kRegions = "\xD0\xE5\xE3\xE8\xEE\xED\xFB";  // Регионы
const std::string kIndustry = "\xCE\xF2\xF0\xE0\xF1\xEB\xFC";  // Отрасль
const std::string kStructure = "\xF1\xF2\xF0\xF3\xEA\xF2\xF3\xF0\xE0 ";  // структура 
const std::string kState = "\xC3\xEE\xF1\xF3\xE4\xE0\xF0\xF1\xF2\xE2\xE5\xED\xED\xE0\xFF";  // Государственная
const std::string kJointStock = "\xC0\xEA\xF6\xE8\xEE\xED\xE5\xF0\xED\xE0\xFF";  // Акционерная

const std::string kForms[] = {
    "\xD4\xCA\xCF" /* ФКП */,
    "\xD4\xC3\xD3\xCF" /* ФГУП */,
    "\xCE\xC0\xCE" /* ОАО */,
    "\xCE\xCE\xCE" /* ООО */,
    "\xC7\xC0\xCE" /* ЗАО */};
const std::string kActivities[] = {
    "\xCF\xF0\xEE\xEC\xFB\xF8\xEB\xE5\xED\xED\xFB\xE5" /* Промышленные */,
    "\xCD\xE0\xF3\xF7\xED\xFB\xE5" /* Научные */,
    "\xCF\xF0\xEE\xF7\xE8\xE5" /* Прочие */};

// A decimal integer, or 0 when the text is not one.
int64_t NumberOr0(const std::string& Text) {
    int64_t v = 0;
    const char* end = Text.data() + Text.size();
    auto res = std::from_chars(Text.data(), end, v);
    return res.ec == std::errc() && res.ptr == end ? v : 0;
}

std::string FieldText(TDBF_Data& Table, const std::string& Name) {
    return GetFieldByNameTrimmed(Table, Name).ToText();
}

void AddGroup(TTree& Tree, uint8_t Kind, const std::string& Name, const std::string& Path) {
    Tree.Add(NewSysNode(Kind, true, Name, 0), Path, nullptr);
}

void AddLeaf(TTree& Tree, const std::string& Name, const std::string& Path, TRec& Rec) {
    TreeClass* leaf = NewSysNode(kCheckNode, false, Name, 0);
    if (!Tree.Add(leaf, Path, &Rec)) delete leaf;
}

}  // namespace

void AddFixedGroups(TTree& Tree) {
    AddGroup(Tree, kRadioNode, kOwnership, "");
    for (const std::string& f : kForms) AddGroup(Tree, kCheckNode, f, kOwnership);
    AddGroup(Tree, kRadioNode, kStructures, "");
    for (int i = 1; i <= 6; ++i) AddGroup(Tree, kCheckNode, kStructure + std::to_string(i), kStructures);
    AddGroup(Tree, kRadioNode, kActivity, "");
    for (const std::string& a : kActivities) {
        AddGroup(Tree, kCheckNode, a, kActivity);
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
    AddGroup(Tree, kRadioNode, kIndustry, "");
}

TRec ReadRecord(TDBF_Data& Table) {
    TRec r;
    r.EKOD = FieldText(Table, "EKOD").substr(0, 5);
    r.NAME_SOKR2 = FieldText(Table, "NAME_SOKR2");
    r.ADR = FieldText(Table, "ADR");
    r.DIR = FieldText(Table, "DIR");
    r.WD = static_cast<uint8_t>(NumberOr0(FieldText(Table, "WD")));
    const std::string gos = FieldText(Table, "GOS_SECTOR");
    const auto first = gos.empty() ? 0 : static_cast<unsigned char>(gos[0]);
    r.GOS = first == 0xC0 ? 2 : first == 0xC3 ? 1 : 0;  // "\xC0" joint-stock, "\xC3" state
    const KopfEntry kopf = KopfOf(NumberOr0(FieldText(Table, "KOPF")));
    r.FormGroup = kopf.FormGroup;
    r.KOPFText = kopf.Text;
    r.IS = static_cast<uint8_t>(NumberOr0(FieldText(Table, "IS")));
    r.KOD_OKRUG = static_cast<uint16_t>(NumberOr0(FieldText(Table, "KOD_OKRUG")));
    r.KFSText = KfsText(NumberOr0(FieldText(Table, "KFS")));
    return r;
}

void AddEnterpriseLeaves(TTree& Tree, TRec& Rec, const std::string& NumbInIs) {
    if (Rec.FormGroup >= 1 && Rec.FormGroup <= 5) AddLeaf(Tree, Rec.NAME_SOKR2, kOwnership + "\\" + kForms[Rec.FormGroup - 1], Rec);
    if (Rec.IS >= 1 && Rec.IS <= 6)
        AddLeaf(Tree, NumbInIs + " - " + Rec.NAME_SOKR2, kStructures + "\\" + kStructure + std::to_string(Rec.IS), Rec);
    const int activity = Rec.WD == 1 ? 0 : Rec.WD == 2 ? 1 : Rec.WD == 8 ? 2 : -1;
    if (activity >= 0 && Rec.GOS != 0)
        AddLeaf(Tree, Rec.NAME_SOKR2, kActivity + "\\" + kActivities[activity] + "\\" + (Rec.GOS == 1 ? kState : kJointStock), Rec);
    if (const RegionEntry* region = FindRegion(Rec.KOD_OKRUG))
        AddLeaf(Tree, Rec.NAME_SOKR2, kRegions + "\\" + region->District + "\\" + region->Region, Rec);
    AddLeaf(Tree, Rec.NAME_SOKR2, kIndustry, Rec);
}

std::vector<TRec> ReadDirectory(TTree& Tree, const std::string& DirectoryPath) {
    std::vector<TRec> recs;
    DefaultStrType = 1;
    std::unique_ptr<TDBF_Data> table = TDBF_Data::CreateOpen(DirectoryPath, "r", okOnce, true, true);
    if (!table->IsOpen()) return recs;  // no directory: the fixed groups alone
    table->First(true);
    // Sized once: the leaves refer to the elements.
    recs.resize(table->RecordCount());
    for (size_t i = 0; !table->Eof() && i < recs.size(); ++i) {
        recs[i] = ReadRecord(*table);
        AddEnterpriseLeaves(Tree, recs[i], FieldText(*table, "Numb_in_is"));
        table->Next(true);
    }
    table->Close();
    return recs;
}

bool CompareNodes(TreeClass* A, TreeClass* B) {
    return dynamic_cast<TTreeFile*>(A) && dynamic_cast<TTreeFile*>(B) && NameBytesGreater(A->Name, B->Name);
}

void SortEnterpriseTree(TTree& Tree) {
    // Groups never move and no leaf passes one, as with neighbour swaps
    // that CompareNodes allows between leaves only.
    Tree.SortAll(CompareNodes, [](const TreeClass* node) { return dynamic_cast<const TTreeFile*>(node) == nullptr; });
}

std::vector<TRec> LoadEnterpriseTree(TTree& Tree, const std::string& DirectoryPath) {
    AddFixedGroups(Tree);
    std::vector<TRec> recs = ReadDirectory(Tree, DirectoryPath);
    SortEnterpriseTree(Tree);
    Tree.SetExpanded(true);
    Tree.SelectedRow = -1;
    Tree.Refresh();
    return recs;
}
