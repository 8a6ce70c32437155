#include "gameplay/reach_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace game {

namespace {

// std::floor for values an int holds, without the library call the plain instruction set needs.
int FloorToInt(float v) {
    const int truncated = static_cast<int>(v);
    return truncated - (static_cast<float>(truncated) > v ? 1 : 0);
}

// Cells a quarter of the reach wide: a reach covers about fifty of them, most of them wholly.
constexpr float kCellsPerReach = 4;
// More cells than this many per place would cost more to walk than they save.
constexpr std::size_t kCellsPerPlace = 4;

}  // namespace

void ReachGrid::Build(const std::vector<Place>& places, float reach) {
    auto copy = places;
    Build(std::move(copy), reach);
}

void ReachGrid::Build(std::vector<Place>&& places, float reach) {
    places_.swap(places);
    reach_ = reach;
    lookAtEvery_ = places_.size() <= kLookAtEveryUpTo;
    if (lookAtEvery_) {
        fieldPresent_.resize(places_.size());
        present_.clear();
        present_.reserve(places_.size());
        for (std::uint32_t i = 0; i < places_.size(); ++i) {
            fieldPresent_[i] = places_[i].present ? 1 : 0;
            if (places_[i].present) present_.push_back(i);
        }
        fieldTotal_ = totalLive_ = present_.size();
        return;
    }
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    minX_ = std::numeric_limits<float>::max();
    minY_ = std::numeric_limits<float>::max();
    std::size_t present = 0;
    for (const auto& p : places_) {
        if (!p.present) continue;
        ++present;
        minX_ = std::min(minX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (present == 0) {
        minX_ = minY_ = maxX = maxY = 0;
    }
    cell_ = std::max(reach / kCellsPerReach, std::numeric_limits<float>::min());
    auto count = [&](float span) { return FloorToInt(span / cell_) + 1; };
    columns_ = count(maxX - minX_);
    rows_ = count(maxY - minY_);
    // Things strewn far apart: wider cells, so the grid stays in proportion to what it holds.
    const std::size_t most = kCellsPerPlace * present + 64;
    while (static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) > most) {
        cell_ *= 2;
        columns_ = count(maxX - minX_);
        rows_ = count(maxY - minY_);
    }

    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    auto cellOf = [&](const Place& p) {
        const auto column = std::clamp(static_cast<int>((p.x - minX_) / cell_), 0, columns_ - 1);
        const auto row = std::clamp(static_cast<int>((p.y - minY_) / cell_), 0, rows_ - 1);
        return static_cast<std::size_t>(row * columns_ + column);
    };
    start_.assign(cells + 1, 0);
    live_.assign(cells, 0);
    rowLive_.assign(static_cast<std::size_t>(rows_), 0);
    cellOf_.resize(places_.size());
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const auto& p = places_[i];
        if (!p.present) {
            cellOf_[i] = kNoCell;
            continue;
        }
        const auto cell = cellOf(p);
        cellOf_[i] = static_cast<std::uint32_t>(cell);
        ++live_[cell];
        ++rowLive_[cell / static_cast<std::size_t>(columns_)];
    }
    for (std::size_t c = 0; c < cells; ++c)
        start_[c + 1] = start_[c] + live_[c];
    slots_.resize(present);
    std::fill(live_.begin(), live_.end(), 0);
    for (std::uint32_t i = 0; i < places_.size(); ++i) {
        if (!places_[i].present) continue;
        const auto cell = cellOf_[i];
        slots_[start_[cell] + live_[cell]++] = i;
    }
    marks_.assign((places_.size() + 63) / 64, 0);
    left_.assign(marks_.size(), 0);
    rowWords_ = (static_cast<std::size_t>(columns_) + 63) / 64;
    liveCells_.assign(static_cast<std::size_t>(rows_) * rowWords_, 0);
    for (std::size_t c = 0; c < cells; ++c) {
        if (live_[c] == 0) continue;
        const auto row = c / static_cast<std::size_t>(columns_);
        const auto column = c % static_cast<std::size_t>(columns_);
        liveCells_[row * rowWords_ + column / 64] |= std::uint64_t{1} << (column % 64);
    }
    totalLive_ = fieldTotal_ = present;
    fieldSlots_ = slots_;
    fieldLive_ = live_;
    fieldRowLive_ = rowLive_;
    fieldLiveCells_ = liveCells_;
}

void ReachGrid::Restore() {
    totalLive_ = fieldTotal_;
    if (lookAtEvery_) {
        present_.clear();
        for (std::uint32_t i = 0; i < places_.size(); ++i) {
            places_[i].present = fieldPresent_[i] != 0;
            if (places_[i].present) present_.push_back(i);
        }
        return;
    }
    // The same sizes every time: copies without the heap.
    std::fill(left_.begin(), left_.end(), 0);
    slots_ = fieldSlots_;
    live_ = fieldLive_;
    rowLive_ = fieldRowLive_;
    liveCells_ = fieldLiveCells_;
}

void ReachGrid::TakeOut(std::uint32_t index, CellLists lists) {
    const auto cell = cellOf_[index];
    const auto columns = static_cast<std::uint32_t>(columns_);
    const auto row = cell / columns;
    const auto column = cell % columns;
    const auto first = start_[cell];
    auto& live = lists.live[cell];
    for (std::uint32_t s = first; s < first + live; ++s) {
        if (lists.slots[s] != index) continue;
        lists.slots[s] = lists.slots[first + --live];
        --lists.rowLive[row];
        --lists.total;
        if (live == 0)
            lists.liveCells[row * rowWords_ + column / 64] &= ~(std::uint64_t{1} << (column % 64));
        return;
    }
}

void ReachGrid::Leave(std::uint32_t index) {
    if (index >= places_.size()) return;
    if (lookAtEvery_) {
        if (places_[index].present) --totalLive_;
        places_[index].present = false;
        return;
    }
    // Marked rather than taken out of its cell's list: a Take that reaches it takes it as any
    // other and leaves it out of what it hands out. A chain's bombs each leave a hundred or so.
    left_[index / 64] |= std::uint64_t{1} << (index % 64);
}

void ReachGrid::Forget(std::uint32_t index) {
    if (index >= places_.size()) return;
    if (lookAtEvery_) {
        if (fieldPresent_[index]) --fieldTotal_;
        fieldPresent_[index] = 0;
        return;
    }
    if (cellOf_[index] == kNoCell) return;
    TakeOut(index, {fieldSlots_, fieldLive_, fieldRowLive_, fieldLiveCells_, fieldTotal_});
    cellOf_[index] = kNoCell;
}

// Kept inline: each toy a blast frees comes here.
[[gnu::always_inline]] inline void ReachGrid::AppendPlace(float x, float y, std::uint32_t cell) {
    places_.push_back({x, y, true});
    cellOf_.push_back(cell);
    if (marks_.size() * 64 < places_.size()) {
        marks_.push_back(0);
        left_.push_back(0);
    }
}

bool ReachGrid::Add(float x, float y) {
    if (places_.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    if (lookAtEvery_) {
        present_.push_back(static_cast<std::uint32_t>(places_.size()));
        places_.push_back({x, y, true});
        fieldPresent_.push_back(1);
        ++fieldTotal_;
        return true;
    }
    // Sorted as Build sorts, but only into the cells as they were built: a cell wholly inside a
    // reach must hold nothing beyond its bounds.
    const float fx = (x - minX_) / cell_;
    const float fy = (y - minY_) / cell_;
    if (!(fx >= 0 && fx < static_cast<float>(columns_)) ||
        !(fy >= 0 && fy < static_cast<float>(rows_)))
        return false;
    const auto column = std::min(static_cast<int>(fx), columns_ - 1);
    const auto row = std::min(static_cast<int>(fy), rows_ - 1);
    const auto cell = static_cast<std::uint32_t>(row * columns_ + column);
    auto& live = fieldLive_[cell];
    if (start_[cell] + live == start_[cell + 1]) return false;
    const auto index = static_cast<std::uint32_t>(places_.size());
    fieldSlots_[start_[cell] + live++] = index;
    ++fieldRowLive_[static_cast<std::size_t>(row)];
    fieldLiveCells_[static_cast<std::size_t>(row) * rowWords_ +
                    static_cast<std::size_t>(column) / 64] |= std::uint64_t{1} << (column % 64);
    ++fieldTotal_;
    AppendPlace(x, y, cell);
    return true;
}

bool ReachGrid::Move(std::uint32_t index, float x, float y) {
    if (lookAtEvery_ || index >= places_.size() || cellOf_[index] == kNoCell ||
        places_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        Forget(index);
        return Add(x, y);
    }
    const float fx = (x - minX_) / cell_;
    const float fy = (y - minY_) / cell_;
    const auto cell = cellOf_[index];
    const auto column = static_cast<float>(cell % static_cast<std::uint32_t>(columns_));
    const auto row = static_cast<float>(cell / static_cast<std::uint32_t>(columns_));
    // Into another cell, or onto a cell's edge where Add's rounding might say another: as the two.
    if (!(fx >= column && fx < column + 1 && fy >= row && fy < row + 1)) {
        Forget(index);
        return Add(x, y);
    }
    const auto first = start_[cell];
    const auto last = first + fieldLive_[cell];
    const auto next = static_cast<std::uint32_t>(places_.size());
    for (auto s = first; s < last; ++s) {
        if (fieldSlots_[s] != index) continue;
        fieldSlots_[s] = next;
        cellOf_[index] = kNoCell;
        AppendPlace(x, y, cell);
        return true;
    }
    cellOf_[index] = kNoCell;  // as Forget leaves a place that was not in the field's lists
    return Add(x, y);
}

ReachGrid::Span ReachGrid::Rows(float y) const {
    // One cell more on each side than the reach covers, for what rounding may put there.
    const int first = FloorToInt((y - reach_ - minY_) / cell_) - 1;
    const int last = FloorToInt((y + reach_ - minY_) / cell_) + 1;
    return {std::max(first, 0), std::min(last, rows_ - 1)};
}

ReachGrid::RowSpans ReachGrid::ColumnsInRow(int row, float x, float y) const {
    // The row's band, and each cell, a hundredth of a cell wider on every side: a place sorted
    // into a cell by a rounded division lies inside it.
    const float margin = cell_ * 0.01f;
    const float bottom = minY_ + static_cast<float>(row) * cell_ - margin;
    const float top = bottom + cell_ + 2 * margin;
    const float nearest = std::max({bottom - y, y - top, 0.0f});
    if (nearest >= reach_) return {{0, -1}, {0, -1}};
    const float half = std::sqrt(reach_ * reach_ - nearest * nearest);
    const int first = FloorToInt((x - half - minX_) / cell_) - 1;
    const int last = FloorToInt((x + half - minX_) / cell_) + 1;
    RowSpans spans{{std::max(first, 0), std::min(last, columns_ - 1)}, {0, -1}};
    // Wholly inside: the cell's far corner within the reach, its square a fiftieth short of the
    // reach's, so that neither the root below nor the divisions can put a place beyond it.
    const float farthest = std::max(std::abs(y - bottom), std::abs(y - top));
    const float inner = reach_ * reach_ * 0.98f - farthest * farthest;
    if (inner <= 0) return spans;
    const float chord = std::sqrt(inner);
    // Columns whose band [left - margin, left + cell + margin] lies within (x - chord, x + chord).
    const int whollyFirst = FloorToInt((x - chord - minX_ + margin) / cell_) + 1;
    const int whollyLast = FloorToInt((x + chord - minX_ - margin) / cell_) - 1;
    spans.wholly = {std::max(whollyFirst, spans.touched.first),
                    std::min(whollyLast, spans.touched.last)};
    return spans;
}

}  // namespace game
