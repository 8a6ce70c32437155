#pragma once

#include "engine/system/culture.hpp"
#include "engine/system/url_opener.hpp"
#include "engine/system/wall_clock.hpp"

namespace engine {

// The device services the platform provides: the wall clock, the culture and the URL opener. One
// set is current for the whole process; the platform sets its own at start-up and tests set
// fakes. Each one defaults to the machine's clock, the invariant culture and an opener that only
// logs.
class SystemBackends {
  public:
    WallClock& wallClock() const { return *wallClock_; }
    const Culture& culture() const { return *culture_; }
    UrlOpener& urlOpener() const { return *urlOpener_; }

    // A null pointer puts the default back. The backend must outlive its use here.
    void setWallClock(WallClock* clock);
    void setCulture(const Culture* culture);
    void setUrlOpener(UrlOpener* opener);

  private:
    friend SystemBackends& System();
    SystemBackends();

    WallClock* wallClock_;
    const Culture* culture_;
    UrlOpener* urlOpener_;
};

SystemBackends& System();

// Sets backends for as long as it lives and then puts back the ones that were there (tests, runs).
class ScopedSystemBackends {
  public:
    ScopedSystemBackends(WallClock* clock, const Culture* culture, UrlOpener* opener);
    ~ScopedSystemBackends();
    ScopedSystemBackends(const ScopedSystemBackends&) = delete;
    ScopedSystemBackends& operator=(const ScopedSystemBackends&) = delete;

  private:
    WallClock* clock_;
    const Culture* culture_;
    UrlOpener* opener_;
};

}  // namespace engine
