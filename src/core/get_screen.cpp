#include <array>
#include <string>

#include "base/exception.h"
#include "capture/print_tracker.h"
#include "core/app_host.h"
#include "core/screen_grab.h"
#include "core/zorvik_app.h"
#include "link/adapter_address.h"
#include "link/adapter_lines.h"
#include "link/port_use.h"

// Identify Instrument and Get Screen: the instrument is asked, as the bus
// controller asks it, for who it is and for its screen, with the
// instrument profiles. The reply of a Get Screen is read on a timer of its
// own, so the window stays live while a slow instrument prints, and it
// becomes a capture like any other: shown, decoded, saved under the next
// dump number and reported.

namespace {

std::string AddressText(int address) {
    return "GPIB address " + std::to_string(address);
}

std::string ProfileLine(const InstrumentProfile& profile) {
    return "Profile: " + profile.name + " (" + profile.instrument + ")";
}

std::string UnknownProfileText(const std::string& name) {
    return "No instrument profile is named \"" + name +
           "\": choose one under \"Instrument profile\" in Settings, or \"Automatic\".";
}

std::string NoMatchText(const std::string& answer) {
    return "No instrument profile matches the instrument's identity \"" + answer +
           "\": choose one under \"Instrument profile\" in Settings, or add your own to " +
           UserProfileFolder() + ".";
}

// Why an instrument that plots only as the bus controller is not asked:
// the Plotter mode receives its plots, started at the instrument.
std::string ControllerText(const InstrumentProfile& profile, bool plotterOn) {
    if (!plotterOn)
        return ControllerProfileText(profile);
    return "The " + profile.instrument + " (profile " + profile.name +
           ") prints or plots only as the bus controller, so it cannot be asked for its screen: "
           "the Plotter mode is on to receive it, so start the plot at the instrument.";
}

// What Identify Instrument shows for an answer.
std::string IdentityText(const Identity& identity, int address, const std::string& chosen,
                         bool plotterOn) {
    std::string text = "The instrument at " + AddressText(address) + " answered " + identity.query +
                       " with:\n" + identity.answer + "\n\n";
    if (!identity.profile)
        return text + NoMatchText(identity.answer);
    const InstrumentProfile& profile = *identity.profile;
    text += ProfileLine(profile) + ", remembered for this address.";
    if (profile.role == ProfileRole::Controller)
        text += "\n" + ControllerText(profile, plotterOn);
    if (!chosen.empty() && chosen != profile.name)
        text += "\nGet Screen runs " + chosen + ", which the \"Instrument profile\" setting names.";
    return text;
}

} // namespace

// Asking shares the line with the modes, except with those that wait for
// something else on it: a state answer being collected, a print from the
// instrument (asking now would mix the two), a Get Screen already waiting.
void CZorvikApp::RefuseWhileLineBusy() const {
    if (m_Grab)
        throw CMessageException("Get Screen is waiting for the instrument's screen.");
    if (m_mode == LinkMode::SavingState)
        throw CMessageException(
            "Save State is collecting the instrument's state: ask again once it is saved.");
    if (m_mode == LinkMode::Capture && PrintInHand())
        throw CMessageException("A print from the instrument is arriving or waiting to be "
                                "saved: ask again once it is saved.");
}

// A print came in by the capture and has not been saved yet, or is still
// arriving: asking now would mix the two.
bool CZorvikApp::PrintInHand() const {
    if (m_picture.m_bNewPage && !m_bShowingDocument)
        return true;
    PrintTracker tracker;
    tracker.Feed(m_Capture);
    return tracker.InPrint();
}

// Back in the controller's seat, addressing the instrument (the adapter
// keeps one address, which the plotter's took over).
void CZorvikApp::TakeControllerSeat() {
    SendAdapterLine(m_Port, AdapterLine::ControllerMode);
    const std::string address = AddressCommand(m_settings.m_nGpibId) + "\r\n";
    m_Port.Write(address.data(), address.size());
}

// Runs a job that talks to the instrument as the bus controller, to its
// end: on the open connection while "Comm" is on; in the controller's seat
// taken for the job while the Plotter mode is on; on the port opened for
// the job otherwise. A port failure is raised with its text.
void CZorvikApp::RunAsController(const std::function<void()>& job) {
    if (m_mode != LinkMode::Plotter) {
        if (const auto used = UseProgramPort(m_Port, m_settings.m_strPort, job); !used)
            throw CMessageException(used.error());
        return;
    }
    TakeControllerSeat();
    try {
        job();
    } catch (...) {
        try {
            SendPlotterSeat();
        } catch (const CException&) {
        }
        throw;
    }
    SendPlotterSeat();
}

void CZorvikApp::OnIdentify() {
    RefuseWhileLineBusy();
    const ProfileSet profiles = LoadProfiles();
    ReportLeftOutProfiles(profiles);
    Identity identity;
    RunAsController([&] { identity = IdentifyOnPort(m_Port, profiles); });
    if (identity.query.empty())
        throw CMessageException(NoAnswerText(profiles));
    NoteIdentity(identity.answer);
    if (identity.profile)
        RememberMatch(*identity.profile);
    if (m_pHost)
        m_pHost->ShowMessage(IdentityText(identity, m_settings.m_nGpibId,
                                          m_settings.m_strInstrumentProfile,
                                          m_mode == LinkMode::Plotter));
}

// The profile that matched the instrument is the one Get Screen runs for
// its address from now on (unless the setting names another).
void CZorvikApp::RememberMatch(const InstrumentProfile& profile) {
    std::string why;
    if (!RememberProfile(m_settings.m_nGpibId, profile.name, &why) && m_pHost)
        m_pHost->ReportWarning("The instrument's profile is not remembered: " + why);
}

void CZorvikApp::ReportLeftOutProfiles(const ProfileSet& profiles) {
    if (!m_pHost)
        return;
    for (const std::string& problem : profiles.problems)
        m_pHost->ReportWarning("Instrument profile left out: " + problem);
}

void CZorvikApp::OnGetScreen() {
    // The network printer only receives what instruments on the LAN send:
    // there is no line to ask the instrument on.
    if (m_mode == LinkMode::NetPrinter)
        throw CMessageException(
            "Get Screen cannot ask the instrument: the network-printer mode has no connection to "
            "the instrument. Press Print on the instrument, or switch Network Printer off to ask "
            "through the adapter.");
    RefuseWhileLineBusy();
    const ProfileSet profiles = LoadProfiles();
    ReportLeftOutProfiles(profiles);
    const std::string& chosen = m_settings.m_strInstrumentProfile;
    const InstrumentProfile* profile =
        profiles.Find(chosen.empty() ? RememberedProfile(m_settings.m_nGpibId) : chosen);
    if (!chosen.empty() && !profile)
        throw CMessageException(UnknownProfileText(chosen));
    if (profile && profile->role == ProfileRole::Controller)
        throw CMessageException(ControllerText(*profile, m_mode == LinkMode::Plotter));
    m_bGrabOwnsPort = m_mode == LinkMode::Off;
    if (m_bGrabOwnsPort)
        m_Port.Open(m_settings.m_strPort);
    try {
        if (m_mode == LinkMode::Plotter)
            TakeControllerSeat();
        BeginGrab(profile, profiles);
    } catch (...) {
        if (m_Grab)
            m_Grab->GiveBackQuietly();
        m_Grab.reset();
        if (m_bGrabOwnsPort) {
            m_Port.Close();
        } else if (m_mode == LinkMode::Plotter) {
            try {
                SendPlotterSeat();
            } catch (const CException&) {
            }
        }
        throw;
    }
}

// Identifies the instrument when no profile is known yet, then sends the
// profile's commands and starts reading the reply. A refusal on the way
// (no answer, no match, a controller's profile) is raised with its text.
void CZorvikApp::BeginGrab(const InstrumentProfile* profile, const ProfileSet& profiles) {
    if (!profile) {
        const Identity identity = IdentifyOnPort(m_Port, profiles);
        if (identity.query.empty())
            throw CMessageException(NoAnswerText(profiles));
        NoteIdentity(identity.answer);
        if (!identity.profile)
            throw CMessageException(NoMatchText(identity.answer));
        profile = identity.profile;
        RememberMatch(*profile);
        if (profile->role == ProfileRole::Controller)
            throw CMessageException(ControllerText(*profile, m_mode == LinkMode::Plotter));
    }
    // The reply begins the next capture: what the buffer held is no print
    // (PrintInHand), such as the answer to the switch-on's "ID;".
    m_Capture.clear();
    m_nDecoded = 0;
    m_Grab.emplace(m_Port, *profile);
    m_Grab->Begin();
    m_nGrabTimer = m_pHost ? m_pHost->StartTimer(kGrabPollPeriodMs) : 0;
    if (m_pHost)
        m_pHost->SetStatusText("Get Screen: asking for the screen with profile " + profile->name +
                               "…");
}

// Reads what has come; a print is shown as it comes. Ends the grab once
// the reply has ended.
void CZorvikApp::GrabTick() {
    std::array<uint8_t, kReadChunk> chunk;
    bool arrived = false;
    while (const std::size_t got = m_Port.ReadAvailable(chunk.data(), chunk.size())) {
        arrived = true;
        m_Grab->Take({chunk.data(), got});
        if (m_Grab->ShowsAsItComes())
            AppendCapture({chunk.data(), got});
    }
    if (arrived) {
        if (m_Grab->ShowsAsItComes())
            DecodeCapture();
        if (m_pHost)
            m_pHost->DumpProgress(m_Grab->Reply().size(), m_picture.m_nRows);
    }
    if (m_Grab->Ended())
        FinishGrab();
}

// "after" goes out and the adapter goes back to where the mode has it;
// then the reply becomes the picture, or its reason is reported.
void CZorvikApp::FinishGrab() {
    if (m_pHost)
        m_pHost->KillTimer(m_nGrabTimer);
    m_nGrabTimer = 0;
    GrabSession& session = *m_Grab;
    const InstrumentProfile profile = session.Profile();
    const std::vector<uint8_t> reply = session.Reply();
    const bool inBuffer = session.ShowsAsItComes();
    session.GiveBack();
    m_Grab.reset();
    if (m_bGrabOwnsPort) {
        m_Port.Flush();
        m_Port.Close();
    } else if (m_mode == LinkMode::Plotter) {
        SendPlotterSeat();
    }
    const auto picture = GrabPicture(profile, reply);
    if (!picture) {
        if (m_pHost) {
            m_pHost->DumpArrivalEnded();
            m_pHost->ReportError(picture.error());
        }
        return;
    }
    ShowGrabbedPicture(*picture, inBuffer);
}

// The picture's bytes as a capture (a print shown as it came is in the
// capture buffer already): decoded, and saved under the next dump
// number when they hold a page. They stay in the capture buffer, to be
// kept as a dump document, until the poll of an open connection empties it
// after its quiet time as it empties any capture.
void CZorvikApp::ShowGrabbedPicture(const std::vector<uint8_t>& payload, bool inBuffer) {
    if (!inBuffer) {
        m_Capture.clear();
        AppendCapture(payload);
    }
    DecodeCapture(CaptureEnd::Whole);
    m_nIdle = 0;
    m_nIdleTicks = 0;
    if (m_picture.m_bNewPage) {
        SaveDump();
        return;
    }
    if (m_pHost) {
        m_pHost->DumpArrivalEnded();
        m_pHost->ReportError("The instrument's reply (" + std::to_string(payload.size()) +
                             " bytes) holds no picture Zorvik can read.");
    }
}

// A port failure while the reply is read: "after" is tried, and the
// failure is reported once; a connection that was open for a mode ends as
// a failed poll tick ends it.
void CZorvikApp::EndGrabAfterFailure(const CException& error) {
    if (m_pHost)
        m_pHost->KillTimer(m_nGrabTimer);
    m_nGrabTimer = 0;
    if (m_Grab)
        m_Grab->GiveBackQuietly();
    m_Grab.reset();
    if (!m_bGrabOwnsPort) {
        StopAfterTickFailure(error);
        return;
    }
    m_Port.Close();
    if (m_pHost) {
        m_pHost->DumpArrivalEnded();
        m_pHost->ReportError(error.ReportText());
    }
}

void CZorvikApp::AbandonGrab() noexcept {
    if (!m_Grab)
        return;
    if (m_pHost)
        m_pHost->KillTimer(m_nGrabTimer);
    m_nGrabTimer = 0;
    m_Grab->GiveBackQuietly();
    m_Grab.reset();
    if (m_bGrabOwnsPort) {
        m_Port.Close();
        return;
    }
    try {
        if (m_mode == LinkMode::Plotter)
            SendPlotterSeat();
    } catch (const CException&) {
    }
}
