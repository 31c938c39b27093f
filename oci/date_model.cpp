#include "oci/date_model.h"

#include <memory>

namespace oci::dates {

namespace {

Status Tokenize(std::string_view format, std::vector<Token>& tokens) {
  bool fm = false;
  bool fx = false;
  std::size_t pos = 0;
  while (pos < format.size()) {
    Token token;
    char c = format[pos];
    if (c == '"') {
      std::size_t end = format.find('"', pos + 1);
      if (end == std::string_view::npos) return DateError(1821);
      token.kind = TokenKind::Literal;
      token.text = format.substr(pos + 1, end - pos - 1);
      pos = end + 1;
    } else if (!IsAlnum(c)) {
      token.kind = TokenKind::Punctuation;
      token.text = format.substr(pos, 1);
      ++pos;
    } else {
      const ElementInfo* best = nullptr;
      for (const ElementInfo& candidate : kElements) {
        if (StartsWithNoCase(format.substr(pos), candidate.name) &&
            (best == nullptr || candidate.name.size() > best->name.size())) {
          best = &candidate;
        }
      }
      if (best == nullptr) return DateError(1821);
      token.kind = TokenKind::Element;
      token.info = best;
      token.text = format.substr(pos, best->name.size());
      pos += best->name.size();
      if (best->element == Element::Fm) {
        fm = !fm;
        continue;
      }
      if (best->element == Element::Fx) {
        fx = !fx;
        continue;
      }
      if (best->numeric) {
        for (std::string_view suffix : {"SPTH", "THSP", "SP", "TH"}) {
          if (StartsWithNoCase(format.substr(pos), suffix)) {
            token.suffix = format.substr(pos, suffix.size());
            pos += suffix.size();
            break;
          }
        }
      }
    }
    token.fm = fm;
    token.fx = fx;
    tokens.push_back(token);
  }
  return Ok();
}

// Sets each element's fixedWidth; returns the text's size when all have one, else 0.
std::size_t FixedSize(std::vector<Token>& tokens) {
  std::size_t size = 0;
  bool fixed = true;
  for (Token& token : tokens) {
    if (token.kind != TokenKind::Element) {
      size += token.text.size();
      continue;
    }
    const bool filled = token.info->fixed && !token.fm && token.suffix.empty();
    token.fixedWidth = filled ? token.info->width : 0;
    fixed = fixed && token.fixedWidth > 0;
    size += static_cast<std::size_t>(token.fixedWidth);
  }
  return fixed ? size : 0;
}

}  // namespace

// A statement formats every row with the same model or two, and tokenising it again for each
// row would cost more than formatting the date: the models last used on this thread are kept
// tokenised, a few at most.
Status TokensOf(std::string_view format, const TokenizedFormat*& tokenized) {
  thread_local std::array<std::unique_ptr<TokenizedFormat>, 8> kept;
  thread_local std::size_t next = 0;  // the slot the next new model takes
  for (const auto& entry : kept) {
    if (entry != nullptr && entry->model == format) {
      tokenized = entry.get();
      return Ok();
    }
  }
  auto entry = std::make_unique<TokenizedFormat>();
  entry->model = format;
  Status status = Tokenize(entry->model, entry->tokens);
  if (!status.ok()) return status;
  entry->fixedSize = FixedSize(entry->tokens);
  std::unique_ptr<TokenizedFormat>& slot = kept[next];
  next = (next + 1) % kept.size();
  slot = std::move(entry);
  tokenized = slot.get();
  return Ok();
}

}  // namespace oci::dates
