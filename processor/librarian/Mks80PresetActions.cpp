// The MKS-80 transfer actions of the page, on the processor's traffic state.
#include "processor/librarian/Mks80PresetActions.h"

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Logger.h"
#include "library/Base64Payload.h"
#include "library/JsonMembers.h"
#include "library/PresetLibrary.h"
#include "processor/Velmora.h"
#include "processor/editor/EditorTags.h"

namespace vlm {

namespace {

// Every answer of these actions goes to the page under the preset-action-result tag.
void Answer(Velmora& processor, const nlohmann::json& result) {
  processor.SendJsonToUI(MsgTag::kPresetActionResult, result);
}

// SendCurrentPatchToDevice returns how many messages a route accepted. If it returns 3, for
// example, the result is "error" with "took 3 of 5 messages", and sysexMessages reports the 3 in
// either case.
void DumpCurrentToMidi(Velmora& processor) {
  const int sent = processor.SendCurrentPatchToDevice();
  // The count is what a route took, so "ok" means the MKS-80 was really sent the whole patch.
  nlohmann::json result =
      MakeOperationResult("dumpCurrentToMidi", sent == 5 ? "ok" : "error",
                          sent == 5 ? "" : "The MIDI output took " + std::to_string(sent) + " of 5 messages");
  result["sysexMessages"] = sent;
  Answer(processor, result);
  GetLogger().Log("dumpCurrentToMidi: sent %d of 5 messages", sent);
}

// Only arms the send: nothing goes to the MKS-80 until it asks with RQF. A successful start sends
// no answer here; the page hears later from the traffic's own result.
void DumpMidFileStart(Velmora& processor, const nlohmann::json& request) {
  Mks80Traffic& traffic = processor.GetMks80Traffic();
  // Disarming first means that a payload failing any check below leaves no stale file armed from
  // the previous start.
  traffic.ArmSend({}); // the previous send is dropped before anything is checked
  const std::string data = GetStringMember(request, "data", "");
  if (data.empty()) {
    Answer(processor, MakeOperationResult("dumpMidFileStart", "error", "Empty payload"));
    return;
  }
  std::vector<std::uint8_t> bytes;
  if (!DecodeBase64(data, bytes)) {
    Answer(processor, MakeOperationResult("dumpMidFileStart", "error", "base64 decode failed"));
    return;
  }
  // ArmSend reports how many DAT frames it found. Zero means nothing is armed and the decoded
  // bytes are dropped.
  const std::size_t frames = traffic.ArmSend(std::move(bytes));
  if (frames == 0) {
    Answer(processor,
           MakeOperationResult("dumpMidFileStart", "error", "No MKS-80 DAT frames found in payload"));
    return;
  }
  GetLogger().Log("dumpMidFileStart: armed %zu DAT frames, awaiting RQF", frames);
}

void DumpMidFileCancel(Velmora& processor) {
  const Mks80Traffic::CancelOutcome outcome = processor.GetMks80Traffic().CancelSend();
  // The answer is tagged "dumpMidFileStart" so the page closes its pending start. datMessages
  // reports the DATs the MKS-80 acknowledged before the cancel.
  nlohmann::json result = MakeOperationResult("dumpMidFileStart", "cancelled", "");
  result["datMessages"] = outcome.acknowledged;
  Answer(processor, result);
  GetLogger().Log("dumpMidFileCancel: aborted (%d DATs sent before cancel, %s)", outcome.acknowledged,
                  outcome.wasActive ? "EOF sent" : "no EOF, was awaiting RQF");
}

// The completed dump is moved out of the traffic before the choice is examined, so every path
// through here either consumes it or explicitly puts it back.
void FormatChoice(Velmora& processor, const nlohmann::json& request, const DumpFileChooser& chooseFile,
                  const DumpFolderChooser& chooseFolder) {
  // The choice takes the dump out; cancel and an unknown choice use it up.
  Mks80Traffic& traffic = processor.GetMks80Traffic();
  std::vector<std::uint8_t> dump;
  int count = 0;
  traffic.TakeCompletedDump(dump, count);
  const std::string choice = GetStringMember(request, "choice", "cancel");
  // An empty dump is always answered "cancelled", whatever the choice. With a dump present,
  // "cancel" (also the default when the member is missing) gives "cancelled", and any other
  // unknown value gives an error.
  if (dump.empty() || (choice != "patchTone" && choice != "mid")) {
    Answer(processor, choice == "cancel" || dump.empty()
                          ? MakeOperationResult("mksBulkDumpFormatChoice", "cancelled", "")
                          : MakeOperationResult("mksBulkDumpFormatChoice", "error", "Unknown format choice"));
    return;
  }
  nlohmann::json result = choice == "patchTone" ? ImportMksDump(dump, count, chooseFolder)
                                                : DispatchMks80DumpAsMidiFile(dump, count, chooseFile);
  // A dismissed dialog or a file that could not be written does not cost what came from the MKS-80: the
  // page offers the choice again.
  if (GetStringMember(result, "status", "") != "ok") {
    // KeepCompletedDump leaves a newer dump in place if one completed while the dialog was open.
    traffic.KeepCompletedDump(std::move(dump), count);
    result["dumpKept"] = true;
    result["datMessages"] = count;
  }
  Answer(processor, result);
}

} // namespace

// Returns false only for an operation it does not own, so the caller can offer that operation
// elsewhere.
bool HandleMks80PresetAction(Velmora& processor, const std::string& operation, const nlohmann::json& request,
                             const DumpFileChooser& chooseFile, const DumpFolderChooser& chooseFolder) {
  if (operation == "dumpCurrentToMidi") {
    DumpCurrentToMidi(processor);
  } else if (operation == "requestMksBulkDump") {
    // No answer is sent for the request itself; the page hears from the traffic when the dump
    // completes, fails or times out. A length of 0 means no RQF was built, so nothing is logged.
    const std::size_t size = processor.GetMks80Traffic().StartBulkRequest();
    if (size > 0)
      GetLogger().Log("requestMksBulkDump: sent RQF (%d bytes)", static_cast<int>(size));
  } else if (operation == "dumpMidFileStart") {
    DumpMidFileStart(processor, request);
  } else if (operation == "dumpMidFileCancel") {
    DumpMidFileCancel(processor);
  } else if (operation == "mksBulkDumpFormatChoice") {
    FormatChoice(processor, request, chooseFile, chooseFolder);
  } else {
    return false;
  }
  return true;
}

} // namespace vlm
