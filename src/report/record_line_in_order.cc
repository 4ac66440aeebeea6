// A record line as tav49 writes it, read straight from its bytes in the schema's field
// order: no tree, no lookup by name. It takes only what the JSON tree would take, with the
// same values, and gives up (nullptr) at the first byte that differs from the writer's
// form or at any check that fails, so that the tree reads that line and gives its answer.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/failure.h"
#include "base/utf8.h"
#include "record/histogram.h"
#include "report/record_line.h"

namespace tav49 {
namespace {

namespace field = record_schema::field;

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// 0-15, or 16 for a byte that is no hex digit.
int hexDigit(char ch) {
  if (isDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 16;
}

// Inlined where used, so that a key's name, known when compiled, is compared as a
// constant and a number is read without a call.
#define TAV49_INLINE inline __attribute__((always_inline))

// The bytes of one line, read from the front.
std::uint64_t load8(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The number of the first `length` (1 to 7) digits of eight, each already 0-9.
TAV49_INLINE std::uint64_t digitsValue(std::uint64_t digits, int length) {
  std::uint64_t x = digits << (8 * (8 - length));  // the first digit the highest
  x = (x * 2561) >> 8 & 0x00FF00FF00FF00FFu;
  x = (x * 6553601) >> 16 & 0x0000FFFF0000FFFFu;
  return (x * 42949672960001u) >> 32;
}

// The lower bound of a bucket, as Histogram::bucketLowerBound has it: no bits set below
// the highest eight.
bool isLowerBound(std::uint64_t value) {
  const int dropped = std::max(static_cast<int>(std::bit_width(value)), 8) - 8;
  return value >> dropped << dropped == value;
}

// A key as it stands in a line, `,"name":` (`{"name":` for an object's first member), and
// the words that its first 16 bytes are compared with: made when compiled.
struct KeyText {
  char bytes[24] = {};
  std::size_t size = 0;
  std::uint64_t word[2] = {0, 0};
  std::uint64_t mask[2] = {0, 0};
};

consteval KeyText keyText(std::string_view name, char opener = ',') {
  KeyText key;
  key.bytes[key.size++] = opener;
  key.bytes[key.size++] = '"';
  for (const char ch : name) key.bytes[key.size++] = ch;
  key.bytes[key.size++] = '"';
  key.bytes[key.size++] = ':';
  for (std::size_t i = 0; i < key.size && i < 16; ++i) {
    key.word[i / 8] |= std::uint64_t{static_cast<unsigned char>(key.bytes[i])} << (8 * (i % 8));
    key.mask[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
  }
  return key;
}

class Cursor {
 public:
  explicit Cursor(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  bool atEnd() const { return at_ == end_; }
  TAV49_INLINE bool next(char ch) const { return at_ != end_ && *at_ == ch; }

  // A name, word or key of the schema: up to 16 bytes compared eight at a time (the first
  // and the last eight, which overlap), without a call; a longer one with memcmp.
  TAV49_INLINE bool literal(std::string_view text) {
    const std::size_t size = text.size();
    if (static_cast<std::size_t>(end_ - at_) < size) return false;
    if (size > 16) {
      if (std::memcmp(at_, text.data(), size) != 0) return false;
    } else if (size >= 8) {
      if (load8(at_) != load8(text.data()) ||
          load8(at_ + size - 8) != load8(text.data() + size - 8)) {
        return false;
      }
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        if (at_[i] != text[i]) return false;
      }
    }
    at_ += size;
    return true;
  }
  TAV49_INLINE bool literal(char ch) {
    if (!next(ch)) return false;
    ++at_;
    return true;
  }
  // A key (see KeyText): with 16 bytes or more left, compared as two words.
  template <KeyText K>
  TAV49_INLINE bool key() {
    if constexpr (K.size <= 16 && std::endian::native == std::endian::little) {
      if (end_ - at_ >= 16) {
        if ((((load8(at_) ^ K.word[0]) & K.mask[0]) | ((load8(at_ + 8) ^ K.word[1]) & K.mask[1])) !=
            0) {
          return false;
        }
        at_ += K.size;
        return true;
      }
    }
    return literal(std::string_view(K.bytes, K.size));
  }
  // A key and a count after it.
  template <KeyText K>
  TAV49_INLINE bool keyCount(std::uint64_t& value) {
    return key<K>() && count(value);
  }

  // A string without escapes or control bytes, its UTF-8 checked as the tree checks it.
  bool string(std::string_view& text) {
    if (!literal('"')) return false;
    const char* const first = at_;
    while (at_ != end_) {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        text = std::string_view(first, static_cast<std::size_t>(at_ - first));
        ++at_;
        return true;
      }
      if (byte == '\\' || byte < 0x20) return false;
      if (byte < 0x80) {
        ++at_;
        continue;
      }
      char32_t cp = 0;
      const std::string_view rest(at_, static_cast<std::size_t>(end_ - at_));
      const std::size_t length = utf8CharacterAt(rest, 0, cp);
      if (length == 0) return false;
      at_ += length;
    }
    return false;
  }
  // The same with the escapes the writer makes: \" and \\, and \u00XX for a control byte.
  bool string(std::string& text) {
    const char* const from = at_;
    std::string_view view;
    if (string(view)) {
      if (text != view) text.assign(view);  // most often the name of the line before
      return true;
    }
    at_ = from;
    return escapedString(text);
  }

  bool escapedString(std::string& text) {
    if (!literal('"')) return false;
    text.clear();
    while (at_ != end_) {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        if (end_ - at_ >= 2 && (at_[1] == '"' || at_[1] == '\\')) {
          text += at_[1];
          at_ += 2;
          continue;
        }
        if (end_ - at_ < 6 || at_[1] != 'u' || at_[2] != '0' || at_[3] != '0' ||
            hexDigit(at_[4]) > 7 || hexDigit(at_[5]) > 15) {
          return false;
        }
        text += static_cast<char>(hexDigit(at_[4]) * 16 + hexDigit(at_[5]));
        at_ += 6;
        continue;
      }
      char32_t cp = 0;
      const std::size_t length =
          utf8CharacterAt(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0, cp);
      if (length == 0) return false;
      text.append(at_, length);
      at_ += length;
    }
    return false;
  }

  // A whole number of at most 2^53, without a sign, as the tree reads it.
  TAV49_INLINE bool count(std::uint64_t& value) {
    if constexpr (std::endian::native == std::endian::little) {
      if (end_ - at_ >= 8) return countOfEightBytes(value);
    }
    return countByDigits(value);
  }
  bool integer(std::int64_t& value) {
    const bool negative = literal('-');
    std::uint64_t magnitude = 0;
    if (!count(magnitude)) return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  // A histogram bucket, "[lower,count]", with a count above 0; most counts are one digit.
  bool bucket(std::uint64_t& lower, std::uint64_t& count) {
    if (!literal('[') || !this->count(lower) || !literal(',')) return false;
    if (end_ - at_ >= 2 && at_[0] >= '1' && at_[0] <= '9' && at_[1] == ']') {
      count = static_cast<std::uint64_t>(at_[0] - '0');
      at_ += 2;
      return true;
    }
    return this->count(count) && count != 0 && literal(']');
  }

  // The buckets of a histogram after its "[", up to the "]" or whatever ends them, into
  // `buckets`: ascending, each a lower bound, each counting at least one of the `passes`
  // and together no more of them; their counts summed into `total`. False at the first
  // that is not so.
  bool buckets(std::vector<std::pair<std::uint64_t, std::uint64_t>>& buckets, std::uint64_t passes,
               std::uint64_t& total) {
    // No more buckets than passes, nor than the bytes left hold ("[0,1]," is six bytes,
    // the last needs no comma): the buckets are written straight into that room.
    const auto left = static_cast<std::size_t>(end_ - at_);
    buckets.resize(std::min<std::uint64_t>(passes, (left + 1) / 6));
    auto* out = buckets.data();
    std::uint64_t sum = 0;
    std::uint64_t above = 0;  // the lowest lower bound the next bucket may have
    const char* at = at_;     // kept in a register, not in the cursor, through the loop
    // Where the usual bucket's 12 bytes stop fitting in the line.
    const char* const usualEnd = left >= kUsualBucketBytes ? end_ - (kUsualBucketBytes - 1) : at;
    while (true) {
      std::uint64_t lower = 0;
      std::uint64_t count = 0;
      bool more = true;  // a "," after the bucket, and another bucket after it
      if (at < usualEnd && usualBucket(at, lower, count)) {
        // The lower bound has at least one bit set; no bits below its highest eight.
        if (lower >= (lower & (~lower + 1)) << 8) return false;
      } else {
        at_ = at;
        if (!bucket(lower, count) || !isLowerBound(lower)) return false;
        at = at_;
        more = at != end_ && *at == ',';
        at += more;
      }
      sum += count;  // below 2^64: at most 10^7 before, a count at most 2^53
      if (lower < above || sum > passes) return false;
      *out++ = {lower, count};
      above = lower + 1;  // a bound is at most 2^53
      if (!more) break;
    }
    buckets.resize(static_cast<std::size_t>(out - buckets.data()));
    at_ = at;
    total = sum;
    return true;
  }

  // The 27 characters of a record time in quotes.
  bool timeText(std::string_view& text) {
    if (end_ - at_ < 29 || at_[0] != '"' || at_[28] != '"') return false;
    text = std::string_view(at_ + 1, 27);
    at_ += 29;
    return true;
  }

 private:
  // The bytes the usual bucket is read from: "[", up to 7 digits, ",N]" and the ",".
  static constexpr std::size_t kUsualBucketBytes = 12;

  // The usual bucket, a lower bound of up to 7 digits without a leading 0 and a count of 1
  // to 9, and the "," after it: read from the next 12 bytes without a check of the end
  // between them, and `at` moved past the ","; false, with nothing read, for any other
  // (the list's last bucket among them), which the general reading then takes or refuses.
  static TAV49_INLINE bool usualBucket(const char*& at, std::uint64_t& lower,
                                       std::uint64_t& count) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const std::uint64_t digits = load8(at + 1) ^ 0x3030303030303030u;
    if (at[0] != '[' || static_cast<std::uint8_t>(digits - 1) > 8) return false;  // no "0", "05"
    // The top bit of the first byte that is no digit is set (one after such a byte may
    // be too, through a carry, but only the first counts).
    const std::uint64_t notDigit = ((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u;
    // 1 to 7 digits; with 8 or more, the byte taken as the one after them (the top bit
    // set here keeps the count of zeros from needing a case of its own) is a digit, no comma.
    const auto length =
        static_cast<unsigned>(std::countr_zero(notDigit | std::uint64_t{1} << 63)) / 8;
    const char* const after = at + 1 + length;  // at most at + 8
    std::uint32_t tail = 0;                     // ",N],"
    std::memcpy(&tail, after, sizeof tail);
    // With the count's byte turned into the lowest: N when it is 1 to 9, else more.
    count = std::rotr(tail ^ (',' | '0' << 8 | ']' << 16 | ',' << 24), 8);
    if (count - 1 > 8) return false;
    lower = digitsValue(digits, static_cast<int>(length));
    at = after + 4;
    return true;
  }
  // A number of up to 7 digits (a record's are) read from the next 8 bytes at once: the
  // digits found by their bits, then put together in three multiplications.
  TAV49_INLINE bool countOfEightBytes(std::uint64_t& value) {
    std::uint64_t word = 0;
    std::memcpy(&word, at_, sizeof word);
    const std::uint64_t digits = word ^ 0x3030303030303030u;  // '0'-'9' become 0-9
    // A byte's top bit set unless it is 0-9 (the low seven bits added without a carry).
    const std::uint64_t notDigit =
        (((digits & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | digits) & 0x8080808080808080u;
    if (notDigit == 0) return countByDigits(value);  // eight digits or more
    const int length = std::countr_zero(notDigit) / 8;
    if (length == 0 || ((digits & 0xFF) == 0 && length > 1)) return false;
    value = digitsValue(digits, length);
    at_ += length;
    return true;
  }
  bool countByDigits(std::uint64_t& value) {
    if (at_ == end_ || !isDigit(*at_)) return false;
    if (*at_ == '0' && at_ + 1 != end_ && isDigit(at_[1])) return false;
    std::uint64_t sum = 0;
    do {
      sum = sum * 10 + static_cast<std::uint64_t>(*at_ - '0');
      if (sum > static_cast<std::uint64_t>(JsonDocument::kMaxInteger)) return false;
      ++at_;
    } while (at_ != end_ && isDigit(*at_));
    value = sum;
    return true;
  }

  const char* at_;
  const char* end_;
};

int twoDigits(const char* at) {
  return (at[0] - '0') * 10 + (at[1] - '0');
}

// ":01.123456Z", the end of a record time: the microseconds it lies into its minute, or
// -1 when it is not of that form (or this is no little-endian machine).
Micros withinMinute(const char* at) {
  if constexpr (std::endian::native != std::endian::little) return -1;
  const std::uint64_t word = load8(at + 3);  // ".123456Z"
  const std::uint64_t digits = word ^ 0x3030303030303030u;
  const std::uint64_t notDigit =
      (((digits & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | digits) & 0x8080808080808080u;
  if (at[0] != ':' || !isDigit(at[1]) || !isDigit(at[2]) || (word & 0xFF) != '.' ||
      word >> 56 != 'Z' || (notDigit & 0x00FFFFFFFFFFFF00u) != 0) {
    return -1;
  }
  const int second = twoDigits(at + 1);
  if (second > 59) return -1;
  return second * kMicrosPerSecond + static_cast<Micros>(digitsValue(digits >> 8, 6));
}

}  // namespace

RecordLine* RecordLineReader::readInOrder(std::string_view text) {
  if (text.size() > kMaxLineBytes) return nullptr;
  Cursor in(text);
  // A record time: its minute as the time before gave it, or read whole by parseRecordTime.
  const auto time = [&](Micros& value) {
    std::string_view t;
    if (!in.timeText(t)) return false;
    // "2026-12-23T17:50:01.123456Z"
    std::uint64_t head = 0;  // "2026-12-"
    std::uint64_t tail = 0;  // "23T17:50"
    std::memcpy(&head, t.data(), 8);
    std::memcpy(&tail, t.data() + 8, 8);
    if (minuteKnown_ && head == minuteHead_ && tail == minuteTail_) {
      const Micros within = withinMinute(t.data() + 16);
      if (within < 0) return false;
      value = minuteStart_ + within;
      return true;
    }
    try {
      value = parseRecordTime(t);
    } catch (const Failure&) {
      return false;
    }
    const Micros within = withinMinute(t.data() + 16);
    if (within >= 0) {
      minuteHead_ = head;
      minuteTail_ = tail;
      minuteStart_ = value - within;
      minuteKnown_ = true;
    }
    return true;
  };

  if (!in.key<keyText(field::kType, '{')>() || !in.literal('"')) return nullptr;
  if (in.literal(record_schema::line::kInterval)) {
    IntervalLine& interval = line_.interval;
    PassTimes& times = interval.pass;
    if (!in.literal('"') || !in.key<keyText(field::kWorkstation)>() ||
        !in.string(interval.workstation) || !in.key<keyText(field::kStart)>() ||
        !time(interval.start) || !in.key<keyText(field::kEnd)>() || !time(interval.end) ||
        interval.end <= interval.start || interval.end - interval.start > kMicrosPerSecond ||
        !in.keyCount<keyText(field::kPasses)>(interval.passes) || interval.passes == 0 ||
        interval.passes > kMaxPassesPerInterval || !in.key<keyText(field::kPassUs)>() ||
        !in.keyCount<keyText(field::kMin, '{')>(times.min) ||
        !in.keyCount<keyText(field::kP50)>(times.p50) ||
        !in.keyCount<keyText(field::kP90)>(times.p90) ||
        !in.keyCount<keyText(field::kP99)>(times.p99) ||
        !in.keyCount<keyText(field::kMax)>(times.max) || !in.literal('}') ||
        !(times.min <= times.p50 && times.p50 <= times.p90 && times.p90 <= times.p99 &&
          times.p99 <= times.max) ||
        !in.key<keyText(field::kPhaseMaxUs)>() ||
        !in.keyCount<keyText(field::kOpen, '{')>(interval.openMax) ||
        !in.keyCount<keyText(field::kWrite)>(interval.writeMax) ||
        !in.keyCount<keyText(field::kClose)>(interval.closeMax) || !in.literal('}') ||
        !in.key<keyText(field::kHistogramUs)>() || !in.literal('[')) {
      return nullptr;
    }
    std::uint64_t total = 0;
    if (!in.buckets(interval.buckets, interval.passes, total)) return nullptr;
    if (!in.literal(']') || total != interval.passes ||
        interval.buckets.front().first != Histogram::bucketLowerBound(times.min) ||
        interval.buckets.back().first != Histogram::bucketLowerBound(times.max)) {
      return nullptr;
    }
    interval.clockStepUs = 0;
    if (in.next(',') &&
        (!in.key<keyText(field::kClockStepUs)>() || !in.integer(interval.clockStepUs) ||
         interval.clockStepUs > kMaxClockStepUs || interval.clockStepUs < -kMaxClockStepUs)) {
      return nullptr;
    }
    if (!in.literal('}') || !in.atEnd()) return nullptr;
    line_.type = LineType::kInterval;
    return &line_;
  }
  if (in.literal(record_schema::line::kStart)) {
    StartLine& start = line_.start;
    std::string_view scheme;
    if (!in.literal('"') || !in.key<keyText(field::kWorkstation)>() ||
        !in.string(start.workstation) || !in.key<keyText(field::kHost)>() ||
        !in.string(start.host) || !in.key<keyText(field::kPid)>() || !in.integer(start.pid) ||
        !in.key<keyText(field::kVersion)>() || !in.string(start.version) ||
        !in.key<keyText(field::kDirectory)>() || !in.string(start.directory) ||
        !in.key<keyText(field::kTime)>() || !time(start.time) ||
        !in.key<keyText(field::kHistogram)>() || !in.string(scheme) ||
        scheme != Histogram::kScheme || !in.literal('}') || !in.atEnd()) {
      return nullptr;
    }
    line_.type = LineType::kStart;
    return &line_;
  }
  if (in.literal(record_schema::line::kEnd)) {
    EndLine& end = line_.end;
    std::string_view word;
    if (!in.literal('"') || !in.key<keyText(field::kWorkstation)>() ||
        !in.string(end.workstation) || !in.key<keyText(field::kTime)>() || !time(end.time) ||
        !in.key<keyText(field::kEnding)>() || !in.string(word)) {
      return nullptr;
    }
    const Ending* ending = endingOfWord(word);
    if (ending == nullptr || !in.key<keyText(field::kStatus)>() || !in.integer(end.status) ||
        !in.keyCount<keyText(field::kPassesCompleted)>(end.passesCompleted) ||
        !in.key<keyText(field::kCause)>()) {
      return nullptr;
    }
    end.ending = *ending;
    if (record_schema::ending::hasCause(word)) {
      if (!in.string(end.cause)) return nullptr;
    } else {
      if (!in.literal("null")) return nullptr;
      end.cause.clear();
    }
    if (!in.literal('}') || !in.atEnd()) return nullptr;
    line_.type = LineType::kEnd;
    return &line_;
  }
  return nullptr;
}

}  // namespace tav49
