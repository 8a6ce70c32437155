#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace game {

// Places on the play field sorted into square cells, for a blast that asks again and again which
// of them lie within its reach of a point. A place is handed out once: what a blast has reached
// leaves the grid, so a chain of bombs costs what it reaches and the cells it looks at, not the
// number of bombs times the number of things.
class ReachGrid {
  public:
    struct Place {
        float x, y;
        bool present;  // false for a place that stays out of the grid
    };

    void Build(const std::vector<Place>& places, float reach);
    // The same, taking the places' storage and handing back the grid's earlier one.
    void Build(std::vector<Place>&& places, float reach);

    // Puts back every place that Takes and Leaves have taken out since the field was built: the
    // bombs of one touch blast the same field one after another.
    void Restore();
    // Takes place `index` out without handing it out (a bomb that goes off is not reached).
    void Leave(std::uint32_t index);
    // Changes to the field that Restore keeps: place `index` is gone for good, and a new place
    // joins with the next index. Add answers false when the grid cannot hold the place where it
    // lies (outside the cells it was built with, or its cell full); the grid must then be built
    // again. Restore before the next Take.
    void Forget(std::uint32_t index);
    bool Add(float x, float y);
    // Forget(index) and Add(x, y) in one: a thing that moves to the end of the field's order,
    // mostly without leaving its cell (a toy freed from its balloon stays where it was).
    bool Move(std::uint32_t index, float x, float y);
    std::size_t size() const { return places_.size(); }

    // Appends to `out`, in ascending order, every place still in the grid for which
    // `within(x, y, px, py)` holds, and takes them out of the grid. `within` must hold for no
    // place farther than the reach; the grid asks it only where a cell is not wholly inside.
    template <class Within>
    void Take(float x, float y, Within within, std::vector<std::uint32_t>& out);

    // Up to this many places (present or not) are not sorted into cells at all: each blast looks
    // at every one of them, which for a field of a few hundred costs less than the sorting.
    static constexpr std::size_t kLookAtEveryUpTo = 256;

  private:
    // A new place, last in the field's order, standing in `cell` (whose list already holds it).
    void AppendPlace(float x, float y, std::uint32_t cell);
    struct Span {
        int first, last;
    };
    Span Rows(float y) const;
    // The columns of one row of cells as the reach of a point covers them: `touched`, whose
    // cells may hold a place within it (those its chord over the row's band spans, a cell more on
    // each side for rounding), and `wholly`, whose every point lies inside it with room to spare.
    struct RowSpans {
        Span touched, wholly;
    };
    RowSpans ColumnsInRow(int row, float x, float y) const;
    // One set of the cells' lists: the blast's own, or the field's that each blast starts from.
    struct CellLists {
        std::vector<std::uint32_t>& slots;
        std::vector<std::uint32_t>& live;
        std::vector<std::uint32_t>& rowLive;
        std::vector<std::uint64_t>& liveCells;
        std::size_t& total;
    };
    // Takes `index` (which has a cell) out of one set of the cells' lists.
    void TakeOut(std::uint32_t index, CellLists lists);
    static constexpr std::uint32_t kNoCell = ~std::uint32_t{0};

    float reach_ = 0;
    float cell_ = 1;
    float minX_ = 0, minY_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> start_;    // each cell's first slot in `slots_`
    std::vector<std::uint32_t> live_;     // how many of its slots still hold a place
    std::vector<std::uint32_t> rowLive_;  // how many places a row of cells still holds
    // A bit for each cell that still holds a place, row by row, `rowWords_` words a row: a blast
    // late in a chain finds most cells of its reach emptied, and skips them in a word's test.
    std::vector<std::uint64_t> liveCells_;
    std::size_t rowWords_ = 0;
    std::size_t totalLive_ = 0;
    std::vector<std::uint32_t> cellOf_;  // each present place's cell, kNoCell for the others
    std::vector<std::uint64_t> marks_;   // one bit a place, set while a Take gathers
    std::vector<std::uint64_t> left_;    // one bit a place, set by Leave until Restore
    std::vector<std::uint32_t> slots_;   // place indices, cell by cell
    std::vector<Place> places_;
    bool lookAtEvery_ = false;            // a small field: places leave by their `present` flag
    std::vector<std::uint32_t> present_;  // of a small field, the places that may be present
    // What Restore puts back: the cells' lists as the field stands (or, for a small field, which
    // places are in it).
    std::vector<std::uint32_t> fieldSlots_, fieldLive_, fieldRowLive_;
    std::vector<std::uint64_t> fieldLiveCells_;
    std::vector<std::uint8_t> fieldPresent_;
    std::size_t fieldTotal_ = 0;
};

template <class Within>
void ReachGrid::Take(float x, float y, Within within, std::vector<std::uint32_t>& out) {
    if (lookAtEvery_) {
        if (totalLive_ == 0) return;
        // Only the places still in the field, which each Take thins out in order.
        auto* places = places_.data();
        auto* live = present_.data();
        std::size_t kept = 0;
        for (std::size_t k = 0, n = present_.size(); k < n; ++k) {
            const auto i = live[k];
            auto& p = places[i];
            if (!p.present) continue;  // left
            if (!within(p.x, p.y, x, y)) {
                live[kept++] = i;
                continue;
            }
            p.present = false;
            --totalLive_;
            out.push_back(i);
        }
        present_.resize(kept);
        return;
    }
    // What is taken is marked by index and read off the marks in order: no sort of what a blast
    // reaches, which may be most of the field.
    std::size_t lowWord = marks_.size();
    std::size_t highWord = 0;
    auto mark = [&](std::uint32_t index) {
        const std::size_t word = index / 64;
        marks_[word] |= std::uint64_t{1} << (index % 64);
        lowWord = std::min(lowWord, word);
        highWord = std::max(highWord, word);
    };
    if (totalLive_ == 0) return;
    const auto rows = Rows(y);
    for (int row = rows.first; row <= rows.last; ++row) {
        if (rowLive_[static_cast<std::size_t>(row)] == 0) continue;
        // Only the cells of the row that the reach can touch: the corners of the square around
        // it hold places that every bomb nearby would test again and again.
        const auto spans = ColumnsInRow(row, x, y);
        const auto columns = spans.touched;
        if (columns.first > columns.last) continue;
        const auto firstWord = static_cast<std::size_t>(columns.first) / 64;
        const auto lastWord = static_cast<std::size_t>(columns.last) / 64;
        auto* cellBits = liveCells_.data() + static_cast<std::size_t>(row) * rowWords_;
        for (std::size_t w = firstWord; w <= lastWord; ++w) {
            auto bits = cellBits[w];
            if (w == firstWord) bits &= ~std::uint64_t{0} << (columns.first % 64);
            if (w == lastWord && columns.last % 64 != 63)
                bits &= (std::uint64_t{1} << (columns.last % 64 + 1)) - 1;
            for (; bits != 0; bits &= bits - 1) {
                const int column = static_cast<int>(w * 64) + std::countr_zero(bits);
                const auto cell = static_cast<std::size_t>(row * columns_ + column);
                auto& live = live_[cell];
                auto* slots = slots_.data() + start_[cell];
                const std::uint32_t before = live;
                if (column >= spans.wholly.first && column <= spans.wholly.last) {
                    for (std::uint32_t s = 0; s < live; ++s)
                        mark(slots[s]);
                    live = 0;
                } else {
                    for (std::uint32_t s = 0; s < live;) {
                        const auto& p = places_[slots[s]];
                        if (within(p.x, p.y, x, y)) {
                            mark(slots[s]);
                            slots[s] = slots[--live];
                        } else {
                            ++s;
                        }
                    }
                }
                if (live == 0) cellBits[w] &= ~(std::uint64_t{1} << (column % 64));
                rowLive_[static_cast<std::size_t>(row)] -= before - live;
                totalLive_ -= before - live;
            }
        }
    }
    for (std::size_t word = lowWord; word <= highWord && word < marks_.size(); ++word) {
        for (auto bits = marks_[word] & ~left_[word]; bits != 0; bits &= bits - 1)
            out.push_back(static_cast<std::uint32_t>(
                word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        marks_[word] = 0;
    }
}

}  // namespace game
