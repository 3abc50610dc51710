// Logging and profile services (see log_services.h).
#include "ledger_utils/log_services.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "interfaces/complus.h"
#include "interfaces/log_server.h"
#include "interfaces/system_profile_component.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl {
namespace {

using automation::Variant;

// The byte limit that LogText cuts the detail to before passing it to the log service. CutToBytes
// measures it in the ANSI code page, not in UTF-8.
constexpr int32_t kLogDetailBytes = 250;

// An iconv conversion descriptor, closed when it goes.
class Converter {
 public:
  // iconv_open returns (iconv_t)-1 when either encoding name is unknown. Every use in this file
  // pairs UTF-8 with the ANSI code page, so the message names whichever side is not UTF-8, which
  // is the configured code page.
  Converter(const std::string& sTo, const std::string& sFrom)
      : cd_(iconv_open(sTo.c_str(), sFrom.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      automation::Raise(automation::kInvalidProcedureCall, "OPVGL.Globals.CutToBytes",
                        "The code page '" + (sTo == "UTF-8" ? sFrom : sTo) + "' of " +
                            kAnsiCodePageSetting + " is unknown.");
    }
  }
  ~Converter() { iconv_close(cd_); }
  // Copying is removed because two copies would each call iconv_close on the same descriptor.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts sInput. An input sequence that cannot be converted is replaced by `replacement`
  // and skipped (one UTF-8 character, or one byte of another encoding); an incomplete
  // sequence at the end is dropped.
  std::string Convert(const std::string& sInput, bool bFromUtf8, const char* replacement) {
    std::string output;
    char* in = const_cast<char*>(sInput.data());
    size_t inLeft = sInput.size();
    char buffer[256];
    // Calling iconv with all null pointers resets the shift state, so each Convert starts clean
    // even when the descriptor was used before.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* out = buffer;
      size_t outLeft = sizeof buffer;
      // Each pass fills at most the 256-byte buffer. Long inputs take several passes.
      size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
      // Whatever iconv wrote before it stopped is kept, including on an error return, so no output
      // is lost before a replacement is inserted.
      output.append(buffer, static_cast<size_t>(out - buffer));
      if (result != static_cast<size_t>(-1)) continue;
      // E2BIG only means the buffer is full. The next pass continues with an empty buffer.
      if (errno == E2BIG) continue;
      if (errno == EINVAL) break;  // cut in the middle of a character
      output += replacement;       // EILSEQ
      // For UTF-8 input, the lead byte decides how much to skip, so one bad character gets one
      // replacement. For example, lead 0xE4 skips 3 bytes. The clamp on the next line keeps a
      // truncated character at the end from stepping past the data.
      size_t skip = bFromUtf8 ? UtfLength(static_cast<unsigned char>(*in)) : 1;
      if (skip > inLeft) skip = inLeft;
      in += skip;
      inLeft -= skip;
    }
    return output;
  }

 private:
  // Continuation bytes (0x80–0xBF) and ASCII count as length 1, so a stray continuation byte is
  // skipped alone.
  static size_t UtfLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }

  iconv_t cd_;
};

std::shared_ptr<complus::SharedPropertyGroupManager> PropertyManager() {
  return automation::CreateObject<complus::SharedPropertyGroupManager>(
      complus::kSharedPropertyGroupManagerProgId);
}

}  // namespace

// An empty setting is treated like a missing one and falls back to the default code page.
std::string AnsiCodePage() {
  const char* setting = std::getenv(kAnsiCodePageSetting);
  return setting != nullptr && *setting ? std::string(setting) : std::string(kDefaultAnsiCodePage);
}

bool LogText(const CDataSource& oDataSource, const std::string& sText, int32_t lNumber,
             const std::string& sDetail, const std::string& sMachineName,
             const std::string& sAddress) {
  try {
    auto pLog = complus::GetObjectContext().CreateInstance<opvbase::LogServer>(opvbase::kLogServerProgId);
    const std::shared_ptr<CParse>& pParse = oDataSource.ParseObject();
    std::string sMachine = sMachineName;
    std::string sIP = sAddress;
    // Both values are replaced from the property string, even when only one of them was empty.
    if (sMachine.empty() || sIP.empty()) {
      sMachine = pParse ? pParse->GetProperty("MachineName") : "";
      sIP = pParse ? pParse->GetProperty("IP") : "";
    }
    std::string sLogText = sText;
    int32_t lLogNumber = lNumber;
    const std::string sDsn = pParse ? pParse->PropsString() : "";
    return pLog->WriteLog(sDsn, sLogText, lLogNumber, CutToBytes(sDetail, kLogDetailBytes), sMachine, sIP);
  } catch (...) {
    return false;
  }
}

bool LogBatch(const CDataSource& oDataSource, Variant& vItemList) {
  // pLog is declared outside the try so the handler can release the service object before raising
  // again.
  std::shared_ptr<opvbase::LogServer> pLog;
  try {
    pLog = complus::GetObjectContext().CreateInstance<opvbase::LogServer>(opvbase::kLogServerProgId);
    const std::shared_ptr<CParse>& pParse = oDataSource.ParseObject();
    // The service works on a local Variant. Whatever it leaves there is written back to the
    // caller's argument.
    Variant vList = vItemList;
    bool bWritten = pLog->WriteBatchLog(pParse ? pParse->PropsString() : "", vList);
    vItemList = vList;
    return bWritten;
  } catch (const automation::Error& error) {
    pLog.reset();
    automation::Raise(error.Number(), "OPVGLItem.Globals:WriteBatchLog", error.Description());
  }
}

std::string CutToBytes(const std::string& sText, int32_t lMaxBytes) {
  // A negative maximum becomes 0. Then any text that converts to at least one byte is cut to the
  // empty string, and "..." is not added because 0 × 2 is not above 0.
  const size_t maxBytes = lMaxBytes > 0 ? static_cast<size_t>(lMaxBytes) : 0;
  const std::string sCodePage = AnsiCodePage();
  Converter toAnsi(sCodePage, "UTF-8");
  const std::string sAnsi = toAnsi.Convert(sText, true, "?");
  // The original UTF-8 text is returned, not its conversion, so a text that fits keeps the
  // characters the code page would have replaced with "?".
  if (sAnsi.size() <= maxBytes) return sText;
  Converter fromAnsi("UTF-8", sCodePage);
  // Cutting at maxBytes can split a double-byte character. The back-conversion sees an incomplete
  // sequence at the end and drops it.
  std::string sKept = fromAnsi.Convert(sAnsi.substr(0, maxBytes), false, "?");
  // With maxBytes 250, 300 ASCII characters keep 250 characters; 250 × 2 = 500 > 250, so "..." is
  // added and the result is 253 bytes. 300 double-byte characters keep 125 characters; 125 × 2 =
  // 250, so nothing is added.
  if (automation::CharLength(sKept) * 2 > maxBytes) sKept += "...";
  return sKept;
}

void CacheProfileValue(const std::string& sKey1, const std::string& sKey2, const Variant& vValue) {
  // Both keys are lower-cased, so keys differing only in ASCII case reach the same entry.
  const std::string sProperty = automation::ToLowerAscii(sKey1);
  const std::string sKey = automation::ToLowerAscii(sKey2);
  int32_t iIsolation = complus::LockSetGet;
  int32_t iRelease = complus::Process;
  bool bExists = false;
  complus::SharedPropertyGroupPtr pGroup =
      PropertyManager()->CreatePropertyGroup("CachedProfiles", iIsolation, iRelease, bExists);
  KeyedDictionaryPtr pValues;
  {
    // Two callers that find the property missing at once must not both store a dictionary.
    auto lock = pGroup->Lock();
    complus::SharedPropertyPtr pProperty = pGroup->CreateProperty(sProperty, bExists);
    // A fresh dictionary is stored only when the property was just created. An existing property
    // keeps its dictionary.
    if (!bExists) pProperty->SetValue(Variant(automation::ObjectPtr(std::make_shared<KeyedDictionary>())));
    // The cast yields null when the property holds something other than a KeyedDictionary. That
    // case is raised as a type mismatch below.
    pValues = std::dynamic_pointer_cast<KeyedDictionary>(pProperty->Value().ToObject());
  }
  if (!pValues) automation::RaiseRuntime(automation::kTypeMismatch, "OPVGL.Globals.CacheProfileValue");
  pValues->SetValue(sKey, vValue);
}

bool IsServicePackAtLeast(const std::string& sDsn, const std::string& sVersion) {
  if (sVersion != "V10.1") return false;
  auto pProfile = automation::CreateObject<opvbase::SystemProfile>(opvbase::kSystemProfileProgId);
  std::string sPropsString = sDsn;
  const std::string s = pProfile->GetProfile(sPropsString, "Base", "ServicePack");
  // The comparisons are plain text comparisons. "3.0.02" gives head "3.0" and tail "02" ≥ "01", so
  // the answer is True. "2.9.09" gives head "2.9", so it is False.
  const std::string sHead = automation::CharSubstr(s, 0, 3);
  const size_t length = automation::CharLength(s);
  // For a value shorter than two characters, the whole value serves as the tail.
  const std::string sTail = automation::CharSubstr(s, length >= 2 ? length - 2 : 0);
  return sHead > "3.0" || (sHead == "3.0" && sTail >= "01");
}

}  // namespace opvgl
