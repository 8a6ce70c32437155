/*
 * Sends a line to the current world's log, if any.
 */
#include "engine/log/log.hpp"

#include "engine/core/world.hpp"

namespace engine {

void Log::Line(std::string_view line) {
    if (auto* world = World::currentOrNull()) world->log().Write(line);
}

}  // namespace engine
