// The blast's grid hands out exactly what a look at every place would find, in the same order,
// each place once, however the places lie, and again after the field has changed under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gameplay/reach_grid.hpp"

namespace {

using game::ReachGrid;

constexpr float kReach = 500;

bool Within(float px, float py, float x, float y) {
    const float dx = px - x;
    const float dy = py - y;
    return std::sqrt(dx * dx + dy * dy) < kReach;
}

// What the blast did before the grid: every place in order, skipping those already handed out.
std::vector<std::vector<std::uint32_t>> LookAtEvery(const std::vector<ReachGrid::Place>& places,
                                                    const std::vector<ReachGrid::Place>& centers) {
    std::vector<bool> taken(places.size());
    std::vector<std::vector<std::uint32_t>> found;
    for (const auto& c : centers) {
        auto& out = found.emplace_back();
        for (std::uint32_t i = 0; i < places.size(); ++i) {
            if (!places[i].present || taken[i] || !Within(places[i].x, places[i].y, c.x, c.y))
                continue;
            taken[i] = true;
            out.push_back(i);
        }
    }
    return found;
}

struct Field {
    const char* name;
    std::vector<ReachGrid::Place> places;
    std::vector<ReachGrid::Place> centers;
};

std::vector<Field> Fields() {
    std::vector<Field> fields;
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto& scattered = fields.emplace_back(Field{"a field with a tenth left out", {}, {}});
    for (int i = 0; i < 3000; ++i)
        scattered.places.push_back({uniform(-520, 520), uniform(-900, 900), i % 10 != 0});
    for (int i = 0; i < 40; ++i)
        scattered.centers.push_back({uniform(-520, 520), uniform(-900, 900), true});

    // Places at exactly the reach (not within), just inside it, and on top of the center.
    fields.push_back({"the edge of the reach",
                      {{500, 0, true},
                       {0, -500, true},
                       {499.99f, 0, true},
                       {0, 0, true},
                       {-353.5f, 353.5f, true},
                       {353.6f, 353.6f, true}},
                      {{0, 0, true}}});

    auto& strewn = fields.emplace_back(Field{"far-strewn places", {}, {}});
    for (int i = 0; i < 200; ++i)
        strewn.places.push_back({uniform(-1e6f, 1e6f), uniform(-1e6f, 1e6f), true});
    for (int i = 0; i < 20; ++i)
        strewn.places.push_back({uniform(-300, 300), uniform(-300, 300), true});
    strewn.centers = {{0, 0, true}, {100, 100, true}, {1e6f, 1e6f, true}};

    // A row of cells wider than a word of the grid's cell bits, with blasts off both ends, above
    // it, on the boundaries between words and again where the first ones emptied the cells.
    auto& row = fields.emplace_back(Field{"a long row", {}, {}});
    for (int i = 0; i < 400; ++i)
        row.places.push_back({static_cast<float>(i) * 50, (i % 3) * 40.0f, true});
    row.centers = {{-5000, 0, true},  {30000, 0, true},  {8000, 0, true},
                   {16000, 40, true}, {8100, 10, true},  {0, 9000, true},
                   {7990, 0, true},   {19950, 80, true}, {12000, -400, true}};

    // Rings just inside, on and just outside the reach of a few centers, thick enough to go
    // through the cells: each row of cells meets the reach's edge at another column.
    auto& rings = fields.emplace_back(Field{"rings on the reach's edge", {}, {}});
    const ReachGrid::Place ringCenters[] = {
        {0, 0, true}, {131.7f, -62.5f, true}, {-250, 250, true}};
    for (const auto& c : ringCenters) {
        for (const float radius : {480.0f, 495.0f, 499.99f, 500.0f, 500.01f, 505.0f}) {
            for (int a = 0; a < 180; ++a) {
                const double angle = a * 3.14159265358979 / 90 + static_cast<double>(radius);
                rings.places.push_back({c.x + radius * static_cast<float>(std::cos(angle)),
                                        c.y + radius * static_cast<float>(std::sin(angle)), true});
            }
        }
        rings.centers.push_back(c);
    }

    fields.push_back({"nothing in the grid", {{1, 1, false}}, {{0, 0, true}}});
    fields.push_back({"no places at all", {}, {{0, 0, true}}});
    return fields;
}

TEST(ReachGrid, HandsOutWhatALookAtEveryPlaceFindsInTheSameOrder) {
    ReachGrid grid;
    for (auto field : Fields()) {
        // A small field is looked at place by place; padded with places left out, the same one
        // goes through the cells.
        const bool small = field.places.size() <= ReachGrid::kLookAtEveryUpTo;
        for (int padded = 0; padded < (small ? 2 : 1); ++padded) {
            if (padded) field.places.resize(ReachGrid::kLookAtEveryUpTo + 1, {0, 0, false});
            const auto expected = LookAtEvery(field.places, field.centers);
            grid.Build(field.places, kReach);
            std::vector<std::vector<std::uint32_t>> found;
            for (const auto& c : field.centers) {
                auto& out = found.emplace_back();
                grid.Take(c.x, c.y, Within, out);
            }
            EXPECT_EQ(found, expected) << field.name << (padded ? ", padded" : "");
        }
    }
}

// The later bombs of a touch blast the same grid again: what the earlier one took is put back,
// the bombs that go off leave it, places that left the field are forgotten and those that joined
// it are added after the others. Each round must hand out what a look at every place of the field
// as it now stands finds.
TEST(ReachGrid, PutsBackWhatWasTakenAndFollowsPlacesForgottenAndAdded) {
    ReachGrid grid;
    for (auto field : Fields()) {
        const bool small = field.places.size() <= ReachGrid::kLookAtEveryUpTo;
        for (int padded = 0; padded < (small ? 2 : 1); ++padded) {
            SCOPED_TRACE(std::string(field.name) + (padded ? ", padded" : ""));
            if (padded) field.places.resize(ReachGrid::kLookAtEveryUpTo + 1, {0, 0, false});
            auto places = field.places;  // the field as it now stands
            grid.Build(places, kReach);
            // A cell holds as many places as it was built with: one more on top of a place
            // that is there has no room.
            for (const auto& p : field.places) {
                if (!p.present) continue;
                const bool added = grid.Add(p.x, p.y);
                EXPECT_EQ(added, small && !padded);
                if (added) places.push_back(p);
                break;
            }
            for (std::uint32_t round = 0; round < 4; ++round) {
                // Every seventh place leaves; one in three comes back at once, last, where it
                // stood (its cell has room for it again), and one joins far beyond the grid.
                std::vector<ReachGrid::Place> back;
                for (std::uint32_t i = round; i < places.size(); i += 7) {
                    if (!places[i].present) continue;
                    grid.Forget(i);
                    places[i].present = false;
                    if (i % 3 == 0) back.push_back({places[i].x, places[i].y, true});
                }
                for (const auto& p : back) {
                    ASSERT_TRUE(grid.Add(p.x, p.y));
                    places.push_back(p);
                }
                // Every thirteenth moves to the end: where it stood, a hair away (on the edge of
                // its cell, as like as not), or far off into another cell if that has room.
                const std::size_t before = places.size();
                for (std::uint32_t i = round + 1; i < before; i += 13) {
                    if (!places[i].present) continue;
                    auto moved = places[i];
                    if (i % 3 == 1) moved.x = std::nextafter(moved.x, 1e9f);
                    if (i % 3 == 2) moved.y += 300;
                    // Refused, the place has only left (as a Forget and a refused Add).
                    const bool joined = grid.Move(i, moved.x, moved.y);
                    places[i].present = false;
                    if (joined) places.push_back(moved);
                    EXPECT_TRUE(joined || i % 3 != 0) << "a place that stays where it stood";
                }
                const bool far = grid.Add(3e7f, -3e7f);
                if (far) places.push_back({3e7f, -3e7f, true});
                EXPECT_EQ(far, small && !padded)
                    << "only a field looked at place by place takes any place";
                ASSERT_EQ(grid.size(), places.size());
                grid.Restore();

                // The bombs that go off: a few places leave for this round only.
                auto blasted = places;
                for (std::uint32_t i = round; i < blasted.size(); i += 11) {
                    grid.Leave(i);
                    blasted[i].present = false;
                }
                auto centers = field.centers;
                if (far) centers.push_back({3e7f, -3e7f + 1, true});
                const auto expected = LookAtEvery(blasted, centers);
                std::vector<std::vector<std::uint32_t>> found;
                for (const auto& c : centers) {
                    auto& out = found.emplace_back();
                    grid.Take(c.x, c.y, Within, out);
                }
                EXPECT_EQ(found, expected) << "round " << round;
                grid.Restore();
            }
        }
    }
}

}  // namespace
