// TranslateText and CountBlanks.
#include "services/messages.h"

#include <memory>

#include "context/message_loader.h"
#include "interfaces/resloader.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace opvgl {

int32_t CountBlanks(std::string& sText, bool bFromStart) {
  size_t count = 0;
  if (bFromStart) {
    while (count < sText.size() && sText[count] == ' ') ++count;
    sText.erase(0, count);
  } else {
    while (count < sText.size() && sText[sText.size() - 1 - count] == ' ') ++count;
    sText.erase(sText.size() - count);
  }
  return static_cast<int32_t>(count);
}

// Runs inside the caller's catch block as well as outside one. Everything that can fail is
// handled here, so the exception that the caller is handling (std::current_exception) stays
// the one that `throw;` re-raises.
std::string TranslateText(const std::string& sText, const std::string& sLanguage) noexcept {
  std::string sWork;  // the working copy; what a failure returns
  try {
    if (automation::Trim(sText).empty()) return "";
    if (automation::EqualsNoCase(sLanguage, "CHS")) return sText;

    sWork = sText;
    int32_t leading = CountBlanks(sWork, true);
    int32_t trailing = CountBlanks(sWork, false);
    bool leadingQuote = !sWork.empty() && sWork.front() == '\'';
    bool trailingQuote = !sWork.empty() && sWork.back() == '\'';
    for (char& c : sWork) {
      if (c == '\'') c = ' ';
    }
    sWork = automation::Trim(sWork);

    ThreadMessageLoader& state = CurrentThreadMessageLoader();
    if (!state.loader || !state.has_language || state.language != sLanguage) {
      ReleaseThreadMessageLoader();
      state.language = sLanguage;
      state.has_language = true;
      state.loader = automation::CreateObject<q9resloader::Loader>(q9resloader::kLoaderProgId);
      state.loader->SetResFileBaseName(kMessageResourceBase);
      state.loader->SetLanguageID(sLanguage);
    }
    std::string sLookup = sWork;
    std::string sTranslated = state.loader->LoadString(sLookup);

    std::string sResult(static_cast<size_t>(leading), ' ');
    if (leadingQuote) sResult += '\'';
    sResult += sTranslated;
    if (trailingQuote) sResult += '\'';
    sResult.append(static_cast<size_t>(trailing), ' ');
    return sResult;
  } catch (...) {
    // The failure is dropped: the caller gets the text as far as it was prepared.
    return sWork;
  }
}

}  // namespace opvgl
