/*
 * Turns numbers, dates and times into text by a region's conventions and reads such text back,
 * after picking those conventions from a locale name. The lookup goes through a table built on
 * first use. Writing and reading a date split the pattern with the same tokenizer, so both
 * directions see the same fields in the same order. Numbers pass through a neutral spelling with
 * "." and "-": output swaps in the culture's separator and sign, input maps them back before the
 * conversion. Text that doesn't fit gives an empty optional.
 */
#include "engine/system/culture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/core/charconv.hpp"

namespace engine {

namespace {

// The designators are assigned even when left out, so a 24-hour culture ends up with empty ones
// rather than the struct's default "AM" and "PM". The negative sign isn't set here and keeps its
// default "-".
CultureFormats Make(std::string name, std::string decimal, std::string date, std::string time,
                    std::string am = "", std::string pm = "") {
    CultureFormats f;
    f.name = std::move(name);
    f.decimalSeparator = std::move(decimal);
    f.shortDatePattern = std::move(date);
    f.longTimePattern = std::move(time);
    f.amDesignator = std::move(am);
    f.pmDesignator = std::move(pm);
    return f;
}

// The cultures of the countries the game is offered in, with the formats their phones use.
const std::vector<CultureFormats>& Table() {
    // Order matters: CultureForLocale falls back to the first entry of a language, so "en-AU" gets
    // en-US because that row stands before en-GB.
    static const std::vector<CultureFormats> table = {
        Make("en-US", ".", "M/d/yyyy", "h:mm:ss tt", "AM", "PM"),
        Make("en-GB", ".", "dd/MM/yyyy", "HH:mm:ss", "AM", "PM"),
        Make("de-DE", ",", "dd.MM.yyyy", "HH:mm:ss"),
        Make("fr-FR", ",", "dd/MM/yyyy", "HH:mm:ss"),
        Make("es-ES", ",", "dd/MM/yyyy", "H:mm:ss"),
        Make("it-IT", ",", "dd/MM/yyyy", "HH:mm:ss"),
        Make("ru-RU", ",", "dd.MM.yyyy", "H:mm:ss"),
        Make("sr-RS", ",", "d.M.yyyy.", "HH:mm:ss"),
        Make("ja-JP", ".", "yyyy/MM/dd", "H:mm:ss", "午前", "午後"),
    };
    return table;
}

// Changes ASCII letters only. Bytes of multi-byte characters pass through and the length stays the
// same, so positions found in the original also fit the result.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A plain range check takes any char value, including the negative ones that bytes of non-ASCII
// text may have, which std::isdigit doesn't allow.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Builds a new string in one pass from left to right, so inserted text is never searched again and
// `to` may contain `from`. An empty `from` must return early: it would match everywhere without
// moving `i`, and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) return;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

// One piece of a date or time pattern: a run of one field letter, or literal text.
struct Token {
    char letter = 0;  // 0 for literal text
    std::size_t count = 0;
    std::string literal;
};

// "d.M.yyyy." becomes d×1, ".", M×1, ".", y×4, ".". A run ends where the letter changes, so "Hmm"
// gives two fields.
std::vector<Token> Tokenize(std::string_view pattern) {
    static constexpr std::string_view kLetters = "dMyHhmst";
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (kLetters.find(c) != std::string_view::npos) {
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            tokens.push_back({c, j - i, {}});
            i = j;
        } else {
            // Neighbouring literal bytes join one token, so a multi-byte character stays whole. A
            // new token starts only at the beginning or after a field.
            if (tokens.empty() || tokens.back().letter != 0) tokens.push_back({});
            tokens.back().literal += c;
            ++i;
        }
    }
    return tokens;
}

// Pads with zeros on the left up to `width` but never cuts: 7 at width 2 gives "07", 12 at width 1
// stays "12".
std::string Digits(int value, std::size_t width) {
    std::string text = std::to_string(value);
    while (text.size() < width)
        text.insert(text.begin(), '0');
    return text;
}

std::string FormatPattern(std::string_view pattern, const LocalDateTime::Parts& p,
                          const CultureFormats& f) {
    std::string out;
    for (const auto& t : Tokenize(pattern)) {
        // Two or more letters mean two digits, one letter means no padding. The year case below
        // goes by the count itself.
        const std::size_t width = t.count >= 2 ? 2 : 1;
        switch (t.letter) {
            case 0:
                out += t.literal;
                break;
            case 'd':
                out += Digits(p.day, width);
                break;
            case 'M':
                out += Digits(p.month, width);
                break;
            case 'y':
                out += t.count <= 2 ? Digits(p.year % 100, 2) : Digits(p.year, 4);
                break;
            case 'H':
                out += Digits(p.hour, width);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1; only the designator tells the
                // halves of the day apart.
                out += Digits(p.hour % 12 == 0 ? 12 : p.hour % 12, width);
                break;
            case 'm':
                out += Digits(p.minute, width);
                break;
            case 's':
                out += Digits(p.second, width);
                break;
            case 't':
                out += p.hour < 12 ? f.amDesignator : f.pmDesignator;
                break;
            default:
                break;
        }
    }
    return out;
}

// Reads `text` against `pattern`; every field of the pattern must be there and nothing else.
std::optional<LocalDateTime> ParsePattern(std::string_view pattern, std::string_view text,
                                          const CultureFormats& f) {
    // A field the pattern lacks keeps its default from Parts, such as 1970 for the year or 0 for
    // the hour.
    LocalDateTime::Parts p;
    std::size_t at = 0;
    bool twelveHour = false;
    std::optional<bool> afternoon;
    // Takes as many digits as it may, up to `maxDigits`, and moves `at` only on success. The cap
    // also keeps `value` far from overflow.
    const auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
        std::size_t n = 0;
        int value = 0;
        while (n < maxDigits && at + n < text.size() && IsDigit(text[at + n])) {
            value = value * 10 + (text[at + n] - '0');
            ++n;
        }
        if (n < minDigits) return std::nullopt;
        at += n;
        return value;
    };
    for (const auto& t : Tokenize(pattern)) {
        if (t.letter == 0) {
            if (text.compare(at, t.literal.size(), t.literal) != 0) return std::nullopt;
            at += t.literal.size();
            continue;
        }
        // Compared without regard to ASCII case, so "pm" matches "PM". If both designators are
        // empty the token consumes nothing; otherwise one of them has to match.
        if (t.letter == 't') {
            const std::string rest = Lower(text.substr(at));
            const std::string am = Lower(f.amDesignator), pm = Lower(f.pmDesignator);
            if (!am.empty() && rest.compare(0, am.size(), am) == 0) {
                afternoon = false;
                at += am.size();
            } else if (!pm.empty() && rest.compare(0, pm.size(), pm) == 0) {
                afternoon = true;
                at += pm.size();
            } else if (!am.empty() || !pm.empty()) {
                return std::nullopt;
            }
            continue;
        }
        const bool year = t.letter == 'y';
        // Years need exactly two or four digits. The other fields take one or two whatever the
        // pattern's count, so "9" is read for "HH" as well as for "H".
        const auto value = year ? (t.count <= 2 ? number(2, 2) : number(4, 4)) : number(1, 2);
        if (!value) return std::nullopt;
        switch (t.letter) {
            case 'd':
                p.day = *value;
                break;
            case 'M':
                p.month = *value;
                break;
            case 'y':
                // Two-digit years: 00..49 are this century, 50..99 the last one.
                p.year = t.count <= 2 ? (*value < 50 ? 2000 + *value : 1900 + *value) : *value;
                break;
            case 'H':
                p.hour = *value;
                break;
            case 'h':
                twelveHour = true;
                p.hour = *value;
                break;
            case 'm':
                p.minute = *value;
                break;
            case 's':
                p.second = *value;
                break;
            default:
                break;
        }
    }
    // Leftover text after the last token makes the whole reading fail.
    if (at != text.size()) return std::nullopt;
    // Done after the loop because the designator may come after the hour. 12 AM becomes 0, 12 PM
    // stays 12 and 1 PM becomes 13; if no designator was read, the hour stays as it is.
    if (twelveHour) {
        if (p.hour < 1 || p.hour > 12) return std::nullopt;
        if (afternoon) p.hour = p.hour % 12 + (*afternoon ? 12 : 0);
    }
    // Ranges are checked only now, since a day can come before its month and year: "31/02/2024"
    // fits "dd/MM/yyyy" but ends here as null.
    return LocalDateTime::FromParts(p);
}

}  // namespace

std::optional<CultureFormats> CultureForLocale(std::string_view localeName) {
    // "de_DE.UTF-8@euro" -> "de-de"
    std::string name = Lower(localeName.substr(0, localeName.find_first_of(".@")));
    std::replace(name.begin(), name.end(), '_', '-');
    if (name.empty() || name == "c" || name == "posix" || name == "invariant") {
        return CultureFormats{};
    }
    const auto& table = Table();
    // A full match over the whole table comes first; otherwise "en-GB" would stop at en-US, the
    // first English row.
    for (const auto& c : table) {
        if (Lower(c.name) == name) return c;
    }
    // A language on its own, or with a region the table lacks: the language's first culture.
    const std::string language = name.substr(0, name.find('-'));
    for (const auto& c : table) {
        if (Lower(c.name).substr(0, c.name.find('-')) == language) return c;
    }
    return std::nullopt;
}

// Spelled with an underscore, as in "de_DE", which CultureForLocale turns back into the table's
// form. "C" stands for the invariant culture.
std::vector<std::string> KnownLocales() {
    std::vector<std::string> names = {"C"};
    for (const auto& c : Table()) {
        std::string n = c.name;
        std::replace(n.begin(), n.end(), '-', '_');
        names.push_back(n);
    }
    return names;
}

std::string FormatDouble(const Culture& culture, double value, int significantDigits) {
    const auto& f = culture.formats();
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? f.negativeSign + "Infinity" : "Infinity";
    char buffer[64];
    // Yields the neutral spelling; `result.ptr` marks its end, as the text is taken by length and
    // not by a terminating zero.
    const auto result = GeneralChars(buffer, buffer + sizeof buffer, value, significantDigits);
    std::string text(buffer, result.ptr);
    for (auto& c : text) {
        if (c == 'e') c = 'E';
    }
    // Through a placeholder, so that a culture whose separator is "-" or "." stays readable.
    ReplaceAll(text, ".", "\x01");
    // Replaces the minus of an exponent as well as the leading one; ParseDouble reads both through
    // the same sign helper.
    ReplaceAll(text, "-", f.negativeSign);
    ReplaceAll(text, "\x01", f.decimalSeparator);
    return text;
}

std::optional<double> ParseDouble(const Culture& culture, std::string_view text) {
    const auto& f = culture.formats();
    std::string invariant;
    std::size_t at = 0;
    const auto take = [&](std::string_view what) {
        // An empty sign or separator counts as absent; it would otherwise match at any position.
        if (what.empty() || text.compare(at, what.size(), what) != 0) return false;
        at += what.size();
        return true;
    };
    const auto sign = [&] {
        if (take(f.negativeSign)) {
            invariant += '-';
        } else {
            take("+");
        }
    };
    // Has to match the whole text, and is tested before a sign is taken, so "-NaN" is not
    // accepted.
    if (text == "NaN") return std::nan("");
    sign();
    if (take("Infinity")) {
        if (at != text.size()) return std::nullopt;
        const double inf = HUGE_VAL;
        // Only the sign can have been added to `invariant` by now, so comparing it with "-" tells
        // which infinity was read.
        return invariant == "-" ? -inf : inf;
    }
    std::size_t digits = 0;
    const auto run = [&] {
        while (at < text.size() && IsDigit(text[at])) {
            invariant += text[at++];
            ++digits;
        }
    };
    run();
    // With "," as separator, "-1,5E-7" is rebuilt as "-1.5e-7". "1.5" stops at the "." and fails
    // the end check below instead of being read as 15.
    if (take(f.decimalSeparator)) {
        invariant += '.';
        run();
    }
    if (digits == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        invariant += 'e';
        sign();
        const std::size_t before = digits;
        run();
        // `digits` also counts the mantissa, so only growth since `before` proves that the
        // exponent has digits.
        if (digits == before) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    double value = 0;
    const auto result =
        NumberFromChars(invariant.data(), invariant.data() + invariant.size(), value);
    // Out-of-range values and a conversion that stops early both count as failures.
    if (result.ec != std::errc() || result.ptr != invariant.data() + invariant.size()) {
        return std::nullopt;
    }
    return value;
}

std::string FormatDateTime(const Culture& culture, const LocalDateTime& when) {
    const auto& f = culture.formats();
    const auto parts = when.parts();
    return FormatPattern(f.shortDatePattern, parts, f) + " " +
           FormatPattern(f.longTimePattern, parts, f);
}

std::optional<LocalDateTime> ParseDateTime(const Culture& culture, std::string_view text) {
    const auto& f = culture.formats();
    // Joined with the same single space that FormatDateTime writes. Fractions of a second aren't
    // in the table's patterns, so they come back as zero.
    return ParsePattern(f.shortDatePattern + " " + f.longTimePattern, text, f);
}

}  // namespace engine
