#include "host/terminal_keys.hpp"

#include <utility>

namespace vrk::terminal {

namespace {

constexpr char kCtrlC = 0x03;
// What most terminals send for Backspace.
constexpr unsigned char kDeleteByte = 127;

// The key of a complete CSI sequence (ESC [ parameters final): a letter names
// the key, "~" its number, the first parameter; nothing for a sequence that
// names no key the programs know.
std::optional<PcKey> csi_key(std::string_view parameters, char final_byte) {
  if (final_byte != '~') return pc_key_by_final_letter(final_byte);
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    // No key has a number this long; the rest of the digits cannot make one.
    if (number > 99999) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return pc_key_by_tilde_number(number);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_bytes_ = now;
  decode(false);
}

void KeyDecoder::settle(Clock::time_point now) {
  if (!pending_.empty() && now - last_bytes_ >= kEscapeTimeout) decode(true);
}

Clock::time_point KeyDecoder::deadline() const {
  return pending_.empty() ? Clock::time_point::max() : last_bytes_ + kEscapeTimeout;
}

std::vector<KeyText> KeyDecoder::take_keys() { return std::exchange(keys_, {}); }

// Decodes what `pending_` holds. An Escape that may still begin a sequence
// stays pending until more bytes come or `timed_out`.
void KeyDecoder::decode(bool timed_out) {
  size_t i = 0;
  while (i < pending_.size()) {
    const unsigned char byte = static_cast<unsigned char>(pending_[i]);
    if (byte == kEscapeCharacter) {
      if (i + 1 >= pending_.size()) {
        if (!timed_out) break;
        push_key(PcKey::escape);
        ++i;
        continue;
      }
      const char introducer = pending_[i + 1];
      if (introducer == '[') {
        // ESC [ parameters (0x30..0x3F) intermediates (0x20..0x2F) final (0x40..0x7E);
        // the Linux console's F1..F5 are ESC [ [ A..E.
        if (i + 2 < pending_.size() && pending_[i + 2] == '[') {
          if (i + 3 >= pending_.size()) {
            if (!timed_out) break;
            i = pending_.size();  // an unfinished sequence is dropped
            continue;
          }
          const char letter = pending_[i + 3];
          push_key(pc_key_by_console_letter(letter));
          i += 4;
          continue;
        }
        size_t end = i + 2;
        while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) ++end;
        if (end >= pending_.size()) {
          if (!timed_out) break;
          i = pending_.size();
          continue;
        }
        push_key(csi_key(std::string_view(pending_).substr(i + 2, end - i - 2), pending_[end]));
        i = end + 1;
        continue;
      }
      if (introducer == 'O') {
        if (i + 2 >= pending_.size()) {
          if (!timed_out) break;
          i = pending_.size();
          continue;
        }
        push_key(pc_key_by_final_letter(pending_[i + 2]));
        i += 3;
        continue;
      }
      // Escape followed by anything else: the Escape key, then that key.
      push_key(PcKey::escape);
      ++i;
      continue;
    }
    ++i;
    if (byte == kCtrlC) {
      interrupted_ = true;
    } else if (byte == '\r' || byte == '\n') {
      push_key(PcKey::enter);
    } else if (byte == kDeleteByte || byte == kBackspaceCharacter) {
      push_key(PcKey::backspace);
    } else if (byte < 0x80) {
      keys_.push_back(KeyText(1, static_cast<char>(byte)));
    }
    // Bytes of UTF-8 characters beyond ASCII have no PC key and are dropped.
  }
  pending_.erase(0, i);
}

void KeyDecoder::push_key(std::optional<PcKey> key) {
  if (key) keys_.push_back(pc_key(*key).text());
}

}  // namespace vrk::terminal
