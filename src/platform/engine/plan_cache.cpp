#include "platform/engine/plan_cache.h"

#include <algorithm>

#include "platform/engine/parser.h"

namespace engine {

namespace {

bool AllLifted(const std::vector<bool>& lifted) {
  return std::all_of(lifted.begin(), lifted.end(), [](bool b) { return b; });
}

}  // namespace

std::shared_ptr<Program> PlanCache::Parse(std::string_view batch, std::vector<Token> tokens, int sessionId,
                                          bool sessionBound) {
  auto program = std::make_shared<Program>();
  program->batch = ParseBatch(batch, tokens);
  program->lifted = LiftLiterals(program->batch, tokens);
  program->sessionId = sessionBound ? sessionId : 0;
  ++parses_;
  return program;
}

PlanCache::Plan PlanCache::Lookup(std::string_view batch, int sessionId) {
  Plan plan;
  if (std::shared_ptr<Program>* known = texts_.Find(batch)) {
    if ((*known)->sessionId == 0 || (*known)->sessionId == sessionId) {
      plan.program = *known;
      return plan;
    }
  }
  // The buffers of the quick key are the cache's own: a hit allocates nothing for them.
  std::string& quickKey = quickKey_;
  std::vector<LiteralSpan>& spans = spans_;
  quickKey.clear();
  spans.clear();
  bool quick = AppendQuickShapeKey(quickKey, batch, sessionId, spans);
  if (quick) {
    if (Quick* known = quick_.Find(quickKey)) {
      plan.program = known->program;
      plan.literals.reserve(known->spanOfSlot.size());
      for (size_t slot = 0; slot < known->spanOfSlot.size(); ++slot) {
        plan.literals.push_back(SpanValue(batch, spans[known->spanOfSlot[slot]], plan.program->lifted[slot]));
      }
      return plan;
    }
  }
  std::vector<Token> tokens = Tokenize(batch);
  bool sessionBound = false;
  std::string key = "S";
  AppendShapeKey(key, tokens, sessionId, sessionBound);
  Shape* known = shapes_.Find(key);
  bool allLifted = known && known->program;
  if (allLifted) {
    plan.program = known->program;
  } else {
    std::string inlineKey;
    if (known) {
      inlineKey = key;
      inlineKey[0] = 'P';
      AppendInlineKey(inlineKey, tokens, known->lifted);
      if (Shape* exact = shapes_.Find(inlineKey)) plan.program = exact->program;
    }
    if (!plan.program) {
      plan.program = Parse(batch, tokens, sessionId, sessionBound);
      std::vector<bool> lifted = LiftedMask(tokens, plan.program->lifted);
      bool all = AllLifted(lifted);
      allLifted = all;
      if (!known || (known->lifted == lifted && all)) {
        shapes_.Put(key, Shape{lifted, all ? plan.program : nullptr});
      }
      if (!all) {
        // Keyed by the mask this parse gave, which is the shape's.
        inlineKey = key;
        inlineKey[0] = 'P';
        AppendInlineKey(inlineKey, tokens, lifted);
        shapes_.Put(std::move(inlineKey), Shape{{}, plan.program});
      }
      if (plan.program->lifted.empty()) texts_.Put(std::string(batch), plan.program);
    }
  }
  plan.literals = LiftedValues(tokens, plan.program->lifted);
  if (quick && allLifted && !plan.program->lifted.empty()) {
    RememberQuick(quickKey, spans, tokens, plan.program);
  }
  return plan;
}

void PlanCache::RememberQuick(std::string key, const std::vector<LiteralSpan>& spans, const std::vector<Token>& tokens,
                              const std::shared_ptr<Program>& program) {
  // The quick scan must find exactly the tokenizer's literals, so that a text of this quick
  // key has this text's tokens wherever it is not a literal.
  std::vector<uint32_t> spanOfToken(tokens.size(), UINT32_MAX);
  size_t next = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Number && t.kind != TokenKind::String) continue;
    if (next >= spans.size() || spans[next].offset != t.offset || spans[next].size != t.text.size()) return;
    spanOfToken[i] = static_cast<uint32_t>(next++);
  }
  if (next != spans.size()) return;
  Quick entry;
  entry.program = program;
  for (const LiftedLiteral& literal : program->lifted) entry.spanOfSlot.push_back(spanOfToken[static_cast<size_t>(literal.token)]);
  quick_.Put(std::move(key), std::move(entry));
}

void PlanCache::Clear() {
  texts_.Clear();
  shapes_.Clear();
  quick_.Clear();
}

}  // namespace engine
