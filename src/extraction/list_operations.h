#pragma once

// The four operations on a catalogue list that the selection and extraction code uses, with
// the results of the list-box messages they stand for.

#include <QString>

#include <vector>

namespace brimlet::extraction {

class SelectionList;

// The number of selected rows.
int GetSelCount(const SelectionList& list);

// Resizes `indices` to the row count and fills its first elements with the selected rows'
// numbers in ascending order; returns how many there are.
int GetSelItems(const SelectionList& list, std::vector<int>& indices);

// The first row whose whole text equals `text` without regard to case, searching from row 1
// to the last row and then row 0; -1 when there is none.
int FindExact(const SelectionList& list, const QString& text);

// Selects (any non-zero flag) or deselects rows first..last; when last is -1 the whole list
// and first is ignored. Does not run the list's click handling.
void SelectRange(SelectionList& list, int select, int first, int last);

}  // namespace brimlet::extraction
