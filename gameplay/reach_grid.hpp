#pragma once

#include <algorithm>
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

    // Appends to `out`, in ascending order, every place still in the grid for which
    // `within(x, y, px, py)` holds, and takes them out of the grid. `within` must hold for no
    // place farther than the reach; the grid asks it only where a cell is not wholly inside.
    template <class Within>
    void Take(float x, float y, Within within, std::vector<std::uint32_t>& out);

  private:
    struct Span {
        int first, last;
    };
    Span Columns(float x) const;
    Span Rows(float y) const;
    // Whether every point of the cell lies inside the reach of (x, y), with room to spare.
    bool WhollyInside(int column, int row, float x, float y) const;

    float reach_ = 0;
    float cell_ = 1;
    float minX_ = 0, minY_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> start_;  // each cell's first slot in `slots_`
    std::vector<std::uint32_t> live_;   // how many of its slots still hold a place
    std::vector<std::uint32_t> slots_;  // place indices, cell by cell
    std::vector<Place> places_;
};

template <class Within>
void ReachGrid::Take(float x, float y, Within within, std::vector<std::uint32_t>& out) {
    const std::size_t first = out.size();
    const auto columns = Columns(x);
    const auto rows = Rows(y);
    for (int row = rows.first; row <= rows.last; ++row) {
        for (int column = columns.first; column <= columns.last; ++column) {
            const auto cell = static_cast<std::size_t>(row * columns_ + column);
            auto* slots = slots_.data() + start_[cell];
            auto& live = live_[cell];
            if (live == 0) continue;
            if (WhollyInside(column, row, x, y)) {
                out.insert(out.end(), slots, slots + live);
                live = 0;
                continue;
            }
            for (std::uint32_t s = 0; s < live;) {
                const auto& p = places_[slots[s]];
                if (within(p.x, p.y, x, y)) {
                    out.push_back(slots[s]);
                    slots[s] = slots[--live];
                } else {
                    ++s;
                }
            }
        }
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

}  // namespace game
