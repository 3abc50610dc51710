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
  std::vector<Token> tokens = Tokenize(batch);
  bool sessionBound = false;
  std::string key = "S";
  AppendShapeKey(key, tokens, sessionId, sessionBound);
  Shape* known = shapes_.Find(key);
  if (known && known->program) {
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
  return plan;
}

void PlanCache::Clear() {
  texts_.Clear();
  shapes_.Clear();
}

}  // namespace engine
