// Host object: start-up step and ordered shutdown.
#include "standalone/host/IKeelAPPHost.h"

#include "common/Logger.h"
#include "library/JackClient.h"
#include "library/MidiPortIo.h"
#include "standalone/devices/SettingsFile.h"
#include "standalone/devices/SettingsValues.h"

#include <stdexcept>
#include <utility>

namespace vlm {
namespace {

// A MIDI back end that creates nothing, for hosts without I/O and when none was given.
class NoMidiBackend final : public IMidiBackend {
public:
  std::unique_ptr<IMidiInClient> CreateInput(const std::string&, unsigned) override {
    throw std::runtime_error("no MIDI back end");
  }
  std::unique_ptr<IMidiOutClient> CreateOutput(const std::string&) override {
    throw std::runtime_error("no MIDI back end");
  }
};

std::unique_ptr<IMidiBackend> MakeMidiBackend(const AppHostOptions& options) {
  if (options.createMidiBackend) {
    if (auto backend = options.createMidiBackend())
      return backend;
  }
  return std::make_unique<NoMidiBackend>();
}

std::unique_ptr<keel::IKeelAPP> MakeProcessor(const AppHostOptions& options, keel::IKeelAPPHostLink* link) {
  if (!options.createProcessor)
    throw std::invalid_argument("no processor factory");
  std::unique_ptr<keel::IKeelAPP> processor = options.createProcessor(keel::InstanceInfo{link});
  if (!processor)
    throw std::runtime_error("the processor could not be created");
  return processor;
}

} // namespace

IKeelAPPHost::IKeelAPPHost(AppHostOptions options)
    : mOptions(std::move(options)), mProcessor(MakeProcessor(mOptions, this)),
      mSettingsPath(mOptions.settingsPath.empty() ? SettingsFilePath() : mOptions.settingsPath),
      mMidiBackend(MakeMidiBackend(mOptions)),
      mMidi(*mMidiBackend, mSettings, *this, [this] { WriteSettingsFile(); }),
      mMidiServerNewsSeen(LastGoneJackServer()),
      mAudio(mSettings, *this,
             AudioDeviceHooks{mOptions.createAudioApi, [this] { WriteSettingsFile(); }, mOptions.showError,
                              [this] { LetGoOfJackMidi(); }, [this] { ReopenJackMidi(); },
                              [this] {
                                if (mSettings.driverType == kDriverJack)
                                  mJackConnections.BeforeOpen();
                              },
                              [this] {
                                if (mSettings.driverType == kDriverJack)
                                  mJackConnections.AfterStart(mSettings.audioOutputDevice);
                              },
                              [this] {
                                const AudioMidiSettings& playing = mAudio.ActiveSettings();
                                if (playing.driverType == kDriverJack)
                                  mJackConnections.Remember(playing.audioOutputDevice);
                              },
                              [this] {
                                const AudioMidiSettings& playing = mAudio.ActiveSettings();
                                if (playing.driverType == kDriverJack)
                                  mJackConnections.RememberBeforeClose(playing.audioOutputDevice);
                              }}) {}

void IKeelAPPHost::LetGoOfJackMidi() {
  if (!mMidiBackend->UsesJack())
    return;
  mLateOpenChecks = 0; // nothing is opened until a server is back
  mMidi.AbandonClients();
  AbandonMidiPortClients(); // the MKS-80 connection lives on the same server
}

void IKeelAPPHost::ReopenJackMidi() {
  if (!mMidiBackend->UsesJack())
    return;
  mMidi.ReopenFromSettings();
  ReopenMidiPorts();
  mLateOpenChecks = kLateOpenChecks;
}

void IKeelAPPHost::WatchDevices() {
  mAudio.CheckStream();
  // The programs of the chosen ports (a keyboard's bridge, the MKS-80's interface) may come back to a
  // restarted server after this one did: their ports open as they appear.
  if (mLateOpenChecks > 0) {
    --mLateOpenChecks;
    mMidi.OpenLateFromSettings();
    ReopenMidiPorts();
  }
  // The stream's watch hears of a JACK server that goes when the stream plays there; MIDI on a JACK
  // server beside a stream elsewhere is watched here.
  if (NoIO() || mSettings.driverType == kDriverJack || !mMidiBackend->UsesJack())
    return;
  const uint64_t gone = LastGoneJackServer();
  if (gone > mMidiServerNewsSeen) {
    mMidiServerNewsSeen = gone;
    if (!std::exchange(mMidiServerAway, true)) {
      GetLogger().Log("MIDI: the JACK server went away");
      LetGoOfJackMidi();
    }
  }
  if (mMidiServerAway && JackServerAnswers()) {
    mMidiServerAway = false;
    ReopenJackMidi();
  }
}

IKeelAPPHost::~IKeelAPPHost() {
  mMidi.SetExiting();
  mAudio.CloseAudioStream();
  mMidi.Shutdown();
}

bool IKeelAPPHost::InitHost() {
  mProcessor->SetHost("standalone", mProcessor->GetPluginVersion(false));
  std::string writeError, refusal;
  ReadSettingsFile(mSettingsPath, mSettings, &writeError, &refusal);
  mSettingsFileRefused = !refusal.empty();
  if (mSettingsFileRefused)
    ReportSettingsNotRead(refusal);
  if (!writeError.empty())
    ReportSettingsNotSaved(writeError);
  // Values no device takes are replaced in memory; the file gets them too when it can be written at all.
  if (ReplaceUnusableSettings(mSettings) && writeError.empty())
    WriteSettingsFile();
  mAudio.SetNoIO(NoIO());
  mAudio.CreateAudioApi();
  mAudio.ListAudioDevices();
  mMidi.InitMidi(NoIO());
  mMidi.ProbeMidiIO();
  mMidi.SelectMIDIDevice(MidiDevices::kIn, mSettings.midiInput);
  mMidi.SelectMIDIDevice(MidiDevices::kOut, mSettings.midiOutput);
  mProcessor->OnParamReset(keel::kReset);
  mProcessor->OnActivate(true);
  return true;
}

void IKeelAPPHost::WriteSettingsFile() {
  if (mSettingsFileRefused)
    return; // the refused file stays the user's until a save from Preferences
  std::string error;
  if (!vlm::WriteSettingsFile(mSettingsPath, mSettings, &error))
    ReportSettingsNotSaved(error);
}

void IKeelAPPHost::SaveSettingsFromPreferences() {
  if (!mSettingsFileRefused)
    return WriteSettingsFile();
  std::string error;
  if (vlm::WriteSettingsFile(mSettingsPath, mSettings, &error, /*replace=*/true))
    mSettingsFileRefused = false;
  else
    ReportSettingsNotSaved(error);
}

void IKeelAPPHost::ReportSettingsNotRead(const std::string& refusal) {
  GetLogger().Log("%s; it is left as it is until settings are saved in Preferences", refusal.c_str());
  if (!mOptions.showError)
    return;
  // "settings.ini is not a regular file: <path>": the refusal names the file and why.
  const std::string text = "The audio and MIDI settings were not read: " + refusal +
                           ".\n\nVelmora starts with the default settings and leaves the file as it is; OK "
                           "in Preferences replaces it.";
  mOptions.showError(text.c_str(), "Settings not read");
}

void IKeelAPPHost::ReportSettingsNotSaved(const std::string& reason) {
  GetLogger().Log("settings.ini: Failed to write %s (%s); the settings in memory hold until exit",
                  mSettingsPath.c_str(), reason.c_str());
  // Every later change fails the same way: one message is enough.
  if (mToldSettingsNotSaved || !mOptions.showError)
    return;
  mToldSettingsNotSaved = true;
  const std::string text = "The audio and MIDI settings could not be saved to\n" + mSettingsPath + "\n(" +
                           reason + ").\n\nThe settings you choose now apply until Velmora closes.";
  mOptions.showError(text.c_str(), "Settings not saved");
}

void IKeelAPPHost::PrepareForStream(double sampleRate) {
  mProcessor->SetBlockSize(int(keel::DeviceBlockCutter::kBlockFrames));
  mProcessor->SetSampleRate(sampleRate);
  mProcessor->OnReset();
}

} // namespace vlm
