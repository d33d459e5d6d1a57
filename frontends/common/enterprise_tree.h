// The enterprise directory, read from its dBase table, and the
// classification tree the user ticks enterprises in: five top groups
// (ownership form, integrated structures, activity, regions, and one that
// lists every enterprise) with fixed sub-groups, and a leaf per enterprise
// under each group that classifies it, whose Data is its record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/dbf/dbf_data.h"
#include "foundation/tree/tree_store.h"

// One enterprise; texts in code page 1251.
struct TRec {
    std::string EKOD;  // at most 5 characters
    std::string NAME_SOKR2;
    std::string ADR;
    std::string DIR;
    uint8_t WD = 0;         // kind of activity, modulo 256
    uint8_t GOS = 0;        // 1 state, 2 joint-stock, 0 neither
    uint8_t FormGroup = 0;  // 1 to 5: the ownership sub-group; 0 none
    uint8_t IS = 0;         // integrated structure, modulo 256
    uint16_t KOD_OKRUG = 0;
    std::string KFSText;
    std::string KOPFText;
};

// The name of ownership sub-group FORMGROUP (1 to 5), the ownership
// group's own for 0, empty beyond.
std::string FormGroupName(uint8_t FormGroup);
// The name of the group that lists every enterprise.
const std::string& IndustryGroupName();

// The fixed groups, in their order.
void AddFixedGroups(TTree& Tree);
// What reading the directory met: records with a field whose value could
// not be read (an impossible date, say), which read as empty.
struct DirectoryProblems {
    size_t UnreadRecords = 0;
    std::string First;  // "запись N, поле F: why" of the first (1251)
};

// The record under the table's cursor. A field that cannot be read reads
// as empty; the first such field and why it failed go to Unread (which is
// left as it is when all could be read).
TRec ReadRecord(TDBF_Data& Table, std::string& Unread);
// The leaves of one enterprise (Rec must outlive them); NumbInIs, the text
// of its place in its integrated structure, begins that leaf's name.
void AddEnterpriseLeaves(TTree& Tree, TRec& Rec, const std::string& NumbInIs);
// Every record of DirectoryPath + ".dbf", deleted ones included, in file
// order, with their leaves; nothing when the table cannot be opened. The
// records with a field that could not be read are counted in Problems.
std::vector<TRec> ReadDirectory(TTree& Tree, const std::string& DirectoryPath, DirectoryProblems* Problems = nullptr);
// True when A and B are leaves and A's name is the greater in bytes.
bool CompareNodes(TreeClass* A, TreeClass* B);
// Every group's leaves in ascending byte order of their names, equal ones
// in their order; groups stay in place.
void SortEnterpriseTree(TTree& Tree);
// All of the above, then the top groups shown, no row selected, and drawn.
// The tree's leaves refer to the returned records: keep them as long as
// the tree.
std::vector<TRec> LoadEnterpriseTree(TTree& Tree, const std::string& DirectoryPath,
                                     DirectoryProblems* Problems = nullptr);
// The message of a directory with records that could not be read whole
// (1251); empty when there were none.
std::string DirectoryProblemsText(const std::string& DirectoryPath, const DirectoryProblems& Problems);
