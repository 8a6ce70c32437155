// The blast's grid hands out exactly what a look at every place would find, in the same order,
// each place once, however the places lie.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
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

}  // namespace
