#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "capture/dot_picture.h"
#include "capture/dump_name.h"
#include "capture/extended_decoder.h"
#include "capture/languages.h"
#include "capture/plot.h"
#include "capture/plotter_stream.h"
#include "capture/screen_raster.h"
#include "capture/stream_framer.h"
#include "core/app_settings.h"
#include "core/background_saves.h"
#include "core/grab_session.h"
#include "core/link_mode.h"
#include "core/net_printer_jobs.h"
#include "core/screen_picture.h"
#include "link/adapter_lines.h"
#include "link/send_exchange.h"
#include "link/serial_port.h"
#include "present/dot_look.h"
#include "present/picture_page.h"
#include "present/plot_export.h"
#include "present/postscript.h"
#include "state/state_file.h"

class IAppHost;

// The application object: owns all program state (screen raster, capture
// buffer and counters, the serial port, the settings) and runs the handlers
// that do not concern the view. Plain C++, no widgets; what it needs from
// the outside it asks of its host. The desktop program makes one in main;
// tests and zorvik-cli make their own.
class CZorvikApp {
public:
    CZorvikApp() = default;
    virtual ~CZorvikApp() = default;
    CZorvikApp(const CZorvikApp&) = delete;
    CZorvikApp& operator=(const CZorvikApp&) = delete;

    // --- start-up and shutdown ---
    // Reads the settings once, with their defaults; returns what was wrong
    // with stored values and replaced (see AppSettings::Read).
    std::vector<std::string> ReadSettings();
    // Switches the capture or the Plotter mode off; a flush that fails
    // because the adapter is gone or has stopped taking bytes does not stop
    // the port from being closed, and is not reported (the program is
    // ending). A state capture is left as it is: its port closes with the
    // process.
    void ShutdownConnection();

    // --- the settings ---
    const AppSettings& Settings() const { return m_settings; }
    // Settings for this run only, nothing stored: zorvik-cli's options, the
    // demo's port.
    void UseSettings(AppSettings settings) { m_settings = std::move(settings); }
    // The Settings dialog's Save: the edited settings hold from now on and
    // are stored; the view is redrawn when the picture or the plot colours
    // it shows changed. When the store cannot be written the settings hold
    // for this run all the same, and the error says why.
    tl::expected<void, std::string> ApplySettings(const AppSettings& edited);
    // Takes number as the last dump saved and stores the counter at once;
    // when the store cannot be written the number holds for this run.
    tl::expected<void, std::string> StoreLastDump(int number);

    void SetHost(IAppHost* host) { m_pHost = host; }
    IAppHost* Host() const { return m_pHost; }

    // --- the link modes ---
    LinkMode Mode() const { return m_mode; }
    // Switches mode on: the mode that is on is ended first (EndPolling),
    // the capture buffer emptied, the port opened on the "Port" setting,
    // each of lines sent in one write (and drained, for a mode that needs
    // them gone before its answer, DrainsSwitchOnLines), and the port polled
    // every periodMs. A failure leaves every mode off and no poll running;
    // a port that did open stays open.
    void StartPolling(std::span<const std::string> lines, unsigned periodMs, LinkMode mode);
    // Ends the mode that is on, with its own closing lines: the poll
    // stopped, the port flushed and closed. The port is closed even when a
    // line or the flush fails (an adapter that is gone or took no byte for
    // the stall limit); the failure is still raised. Nothing when no mode
    // is on.
    void EndPolling();

    // --- capture ---
    using CaptureEnd = ::CaptureEnd;
    // Decodes the capture buffer into the picture (ScreenPicture::Decode
    // under the settings), telling the host what the user should hear of
    // it and repainting the view.
    void DecodeCapture(CaptureEnd end = CaptureEnd::Arriving);
    // "Comm": switches the capture on or off.
    void OnComm();
    bool OnUpdateComm() const { return m_mode == LinkMode::Capture; } // the check mark
    void PollPort();
    // One timer tick: PollPort, with a port failure reported once and the
    // connection switched off. Ticks of other timers are ignored.
    void OnTimer(uint32_t timerId);
    // The file name of dump number n under the current pattern, for the
    // dump in hand (its capture time, or now before the first).
    std::string DumpFileName(int number) const;
    // The pattern's date, time and address for the dump in hand.
    DumpNameFields DumpFields() const;
    // Reports the automatic saves of plots that have ended (they are drawn
    // and written on a thread of their own, so that no tick waits for
    // them) as DumpSaved or DumpNotSaved; with wait, every one, waiting for
    // those still running. Each tick reports those that have ended, and
    // switching off waits for the rest.
    void ReportFinishedSaves(bool wait = false);
    // The screen raster as the picture is drawn from it.
    RasterView Raster() const { return m_picture.Raster(m_settings); }
    // Appends bytes read from the port, by the poll or by a Send while
    // "Comm" is on, to the capture buffer. Bytes that arrive in an emptied
    // buffer begin the next dump: its capture time is taken and the picture
    // starts anew (StartNewPicture), so no row of an earlier dump shows in
    // it. A buffer at the capture limit is emptied (EmptyFullCapture).
    void AppendCapture(std::span<const uint8_t> bytes);
    // A new picture begins (the next dump, an opened document, File New):
    // ScreenPicture::StartNew under the settings.
    void StartNewPicture() { m_picture.StartNew(m_settings.m_bClassicPicture); }

    // --- the picture on screen ---
    // What is on screen. The raster may be written (tests draw into it);
    // the rest changes only by decoding.
    const ScreenPicture& Picture() const { return m_picture; }
    ScreenPicture& Picture() { return m_picture; }
    // When the last dump began to arrive, "Captured 2024-05-17 14:03:09"
    // (local time); empty before the first.
    std::string CaptureCaption() const { return m_picture.CaptureCaption(); }
    // How many dumps have begun to arrive in this run: a document opened
    // before the last one began is no longer what the window shows.
    uint32_t CapturesBegun() const { return m_nCapturesBegun; }
    // The image the dump in hand was saved as; empty before it is saved.
    const std::string& SavedImage() const { return m_strSavedImage; }
    // What the saved image of the dump in hand says of itself: when it
    // began to arrive, the address and port it came from ("GPIB address 20
    // on /dev/ttyUSB0"), and the instrument's answer to the last identity
    // query, when one was made. Empty before the first dump.
    PictureInfo CaptureInfo() const;
    // The instrument's answer to an identity query ("*IDN?", "ID?"), for
    // the pictures saved after it.
    void NoteIdentity(std::string answer) { m_strIdentity = std::move(answer); }
    // How a page shows the picture and how a plot is written, under the
    // settings (AppSettings::PrintedPage, PlotOptions).
    PageOptions PrintedPage(std::string caption) const {
        return m_settings.PrintedPage(std::move(caption));
    }
    PlotImageOptions PlotOptions(std::string caption) const {
        return m_settings.PlotOptions(std::move(caption));
    }
    // How a plot is drawn on screen: as PlotOptions writes it.
    PlotStyle PlotDrawing() const { return m_settings.PlotDrawing(); }
    // The plot the capture holds when it is HP-GL rather than a raster
    // (DecodeCapture tells them apart); empty for a raster.
    const std::optional<Plot>& CapturedPlot() const { return m_picture.CapturedPlot(); }
    // The language of the capture in hand, as the language table names
    // it; null when none is recognised (or in the classic picture).
    const PrinterLanguage* CapturedLanguage() const { return m_picture.Language(); }
    // The picture of the capture, one printer dot a pixel, unturned
    // (ScreenPicture::Dots).
    DotPicture PictureDots() const { return m_picture.Dots(m_settings.m_bClassicPicture); }
    // How the picture is shown: the turn and the picture settings.
    PictureLook Look() const { return m_settings.Look(); }
    // The picture as the view, the clipboard, printing and the saves show
    // it (ScreenPicture::ShownDots). Empty when there is none.
    DotPicture ShownDots() const { return m_picture.ShownDots(m_settings); }
    // The height of the picture in hand, for the progress of a dump.
    uint32_t PictureRows() const { return m_picture.Rows(); }
    // Goes up with every decode and new picture, so that a view knows when
    // to draw the picture again.
    uint64_t PictureDecodes() const { return m_picture.Decodes(); }
    // What the user should hear of the last decode (text skipped, pages
    // left out), and why there is no picture when one could not be made.
    const std::vector<std::string>& PictureWarnings() const { return m_picture.Warnings(); }
    const std::string& PictureError() const { return m_picture.Error(); }

    // The dump in hand when the connection ends (or a peer stops): saved
    // when it holds a page or a plot, kept as it came when it is a whole
    // print whose language gave no picture, and otherwise (an image file cut
    // short, a plot that has not drawn), unless it is only an instrument's
    // answer text, kept as a partial dump document (KeepPartialDump). The
    // buffer is empty afterwards.
    void KeepCaptureInHand();
    // A whole print from elsewhere (a network printer's job): decoded, shown
    // and saved as a dump is; `from` names the sender for the status.
    void TakeWholePrint(std::vector<uint8_t> print, const std::string& from);
    // Writes the capture buffer as a dump document beside the dump images
    // (PartialDumpName) and says where, or why it could not; empties it.
    void KeepPartialDump();
    std::string PartialDumpName() const;

    // --- an opened document ---
    // File Open's bytes, shown as the picture. Outside the classic behaviour
    // they are kept apart from the capture buffer, so that a capture that is
    // on goes on untouched (a print arriving meanwhile is saved as usual)
    // and the opened picture is no dump to save; the first decode of the
    // capture takes the view back. The classic behaviour loads them into the
    // capture buffer, as it always has. Empty bytes start a blank picture.
    void ShowDocument(std::vector<uint8_t> bytes);
    // File New: a blank picture; the document is the capture buffer again.
    void ShowNoDocument();
    // What File Save writes: the opened document's bytes while its picture
    // is on screen, else the capture buffer.
    const std::vector<uint8_t>& DocumentBytes() const {
        return m_bShowingDocument ? m_Document : m_Capture;
    }

    // --- the Plotter mode ---
    // Switches the Plotter mode on or off. On: the mode that is on is
    // ended, the port opened, the adapter put into device mode at the
    // plotter address ("++mode 0", "++addr N") and the port polled every
    // kPlotterPollPeriodMs; the instrument's questions are answered as a
    // 7470A answers them and its plot is captured, decoded and saved as a
    // dump is. Off: "++mode 1" and "++loc" give the adapter back.
    void OnPlotter();
    bool OnUpdatePlotter() const { return m_mode == LinkMode::Plotter; } // the check mark

    // --- the network printer ---
    // File > Network Printer: switches the mode on or off. On: the mode
    // that is on is ended and the program listens on the NetPrinterRaw and
    // NetPrinterLpd addresses for jobs from instruments on the LAN, read on
    // the poll timer, never waiting; each print of a job is decoded, shown
    // and saved as a dump is, and the status names its sender. A port that
    // cannot be listened on is raised with the reason (for a port below
    // 1024, what to do about it) and leaves every mode off. Off: the jobs
    // under way end, and what each brought is saved.
    void OnNetPrinter();
    bool OnUpdateNetPrinter() const { return m_mode == LinkMode::NetPrinter; }
    // The ports the network printer listens on; empty while it is off.
    std::vector<NetPrinterJobs::Port> NetPrinterPorts() const;

    // --- what the status tells ---
    // The mode pane's text: "Comm on: /dev/ttyUSB0, waiting for a print",
    // "Listening for prints on :9100", "Plotter at address 5", "Off".
    std::string ModeText() const;
    // When the mode that waits for prints was switched on, while nothing
    // has arrived since; nullopt once something has (or no mode is on).
    std::optional<std::chrono::steady_clock::time_point> SilentSince() const {
        if (m_bReceivedInMode || !WaitsForPrints(m_mode))
            return std::nullopt;
        return m_tModeOn;
    }

    // --- asking the instrument ---
    // Identify Instrument: asks the instrument who it is (IdentifyOnPort)
    // on the open connection, or on the port opened for the question, and
    // shows the answer and the profile that matches it, which is
    // remembered for the instrument's GPIB address.
    void OnIdentify();
    // Get Screen: asks the instrument for its screen with an instrument
    // profile: the one the "Instrument profile" setting names, else the
    // one remembered for the GPIB address, else the one that matches the
    // instrument, identified first. While "Comm" or the Plotter mode is
    // on it uses the open connection (the Plotter mode's adapter takes the
    // controller's seat for it and goes back to the plotter's after), and
    // the mode stays on; otherwise the port is opened for it and closed
    // after. The commands go out at once; the reply is read on a timer of
    // its own, shown as it comes, and decoded, saved and reported as a
    // capture is, once it has ended. Refused with the reason, nothing sent,
    // for a profile of an instrument that plots only as the bus
    // controller, while Save State collects, and while a print from the
    // instrument is arriving.
    void OnGetScreen();
    // A Get Screen is waiting for the instrument's reply.
    bool GrabRunning() const { return m_Grab.has_value(); }

    // --- Send command ---
    // Sends one typed line to the adapter and returns the text for the
    // results area (see RunSendExchange). While "Comm" is on, every byte the
    // exchange reads also goes to the capture buffer, so that a dump
    // arriving meanwhile stays whole and is saved as usual. The instrument
    // answers only after such a print, so the exchange waits for it to end,
    // and the answer shown is what comes after it.
    std::string SendCommandLine(std::string_view text, const ExchangeTiming& timing = {});

    // --- the picture's turn ---
    // Turns the picture by degrees, a multiple of 90 (negative turns it
    // anticlockwise), stores the new turn as the "Rotation" setting at once
    // and repaints the view. When the setting cannot be written the turn
    // still holds for this run, and a warning says why.
    void Rotate(int degrees);
    // View > Monochrome prints: shows every ink of a colour print black, or
    // the print's colours again; stored at once and repainted as Rotate is.
    void SetMonochromePrints(bool on);

    // --- instrument state ---
    // Save State, first step: the mode that is on is ended, the adapter set
    // up for the answer and the instrument asked for its state ("TC;"); the
    // poll collects the answer into the capture buffer.
    void StartStateCapture();
    // The state capture has an answer that has ended: bytes have come and
    // the line has been quiet for kStateQuietTicks ticks since (the poll
    // would empty the buffer at six).
    bool StateAnswerComplete() const;
    // Save State, second step: the poll stopped, the port flushed and
    // closed, and the collected bytes written to path as they are. A flush
    // that fails leaves the state capture on (the next Save State tries this
    // step again). Ending the state capture without a file is EndPolling.
    void FinishStateCapture(const std::string& path);
    bool OnUpdateSaveState() const { return m_mode == LinkMode::SavingState; }
    // Restore State: sends the state file at path back to the instrument as
    // escaped data lines, after a reset and a pause. The file is read first:
    // one that cannot be read ends the command before anything is sent. The
    // Plotter mode is ended first; the capture or a state capture goes on,
    // on the reopened port, which stays open afterwards. progress, when
    // given, hears the bytes of data lines sent so far of their total after
    // each line. Returns the total sent.
    using RestoreProgress = std::function<void(std::size_t sent, std::size_t total)>;
    std::size_t RestoreState(const std::string& path, const RestoreProgress& progress = {});
    // Check CRC: loads the state file at path into the capture buffer and
    // returns its length, stored and computed checksum (a mismatch is no
    // error). A file that cannot be read, leaving the buffer as it was, or
    // whose bytes are no state file, gives the reason, naming the file.
    tl::expected<StateCheck, std::string> CheckCrc(const std::string& path);

    // --- the port and the capture's state ---
    // The program's port: the modes poll it; Send, Get Screen and the
    // adapter's address use it between polls.
    CSerialPort& Port() { return m_Port; }
    const CSerialPort& Port() const { return m_Port; }
    // The poll timer of the mode that is on; 0 when none runs.
    uint32_t TimerId() const { return m_nTimer; }
    // The capture buffer: the bytes of the dump in hand (or the opened
    // file, or a state answer).
    const std::vector<uint8_t>& Capture() const { return m_Capture; }
    // Replaces the capture buffer's bytes as they are, nothing decoded
    // (an opened file, a checked state file). The counters stay.
    void LoadCapture(std::vector<uint8_t> bytes) { m_Capture = std::move(bytes); }
    // How much of the capture buffer the picture was last decoded from,
    // and the quiet poll periods since a byte last arrived.
    int32_t Decoded() const { return m_nDecoded; }
    uint32_t Idle() const { return m_nIdle; }
    // Where a capture stands, for one taken up midway: bytes decoded and
    // quiet periods so far.
    void SetCaptureCounters(int32_t decoded, uint32_t idle) {
        m_nDecoded = decoded;
        m_nIdle = idle;
    }
    // The size at which the capture buffer is emptied (tests lower it), and
    // how long and how large Ghostscript may run for a PostScript print
    // (tests shorten it).
    void SetCaptureLimit(std::size_t bytes) { m_nCaptureLimit = bytes; }
    void SetPostScriptLimits(const PostScriptLimits& limits) { m_PostScriptLimits = limits; }
    // The instrument's answer that a state capture collects: it never enters
    // the capture buffer, so no dump is made of it and the picture stays.
    const std::vector<uint8_t>& StateAnswer() const { return m_StateAnswer; }

    static constexpr unsigned kPollPeriodMs = 2000;
    // The Plotter mode's poll: an instrument waits for each answer.
    static constexpr unsigned kPlotterPollPeriodMs = 100;
    // Far above any real dump (a full raster is about 50 KB).
    static constexpr std::size_t kCaptureLimit = 64u << 20;
    static constexpr std::size_t kReadChunk = 2000;
    // A dump up to this size is decoded again after every poll that read
    // bytes; a larger one once it has grown by a quarter since its last
    // decode, so that the work for each arriving byte stays bounded however
    // large the dump and however slowly it comes.
    static constexpr std::size_t kEagerDecodeBytes = 256u << 10;
    // The capture's poll outside the classic behaviour: the line wakes it
    // as bytes arrive, and this period checks the settle and quiet times.
    static constexpr unsigned kFramedPollPeriodMs = 100;
    // Quiet ticks after which a state answer counts as complete.
    static constexpr uint32_t kStateQuietTicks = 3;
    // How many taken names an automatic save passes over before it gives up.
    static constexpr int kMaxDumpTries = 100000;
    // Get Screen reads the instrument's reply this often.
    static constexpr unsigned kGrabPollPeriodMs = 100;

private:
    // Outside the classic behaviour the capture cuts prints where their
    // stream says they end and ends a print in time (settle or quiet time).
    bool FramesPrints() const;
    void PollFramed();
    void CutFramedPrints();
    void EndPrintInHand();
    void NoteSettling(std::chrono::steady_clock::time_point at,
                      std::chrono::steady_clock::time_point now);
    // When the print in hand is complete if no byte comes first; nullopt
    // when there is none.
    std::optional<std::chrono::steady_clock::time_point> PrintCompleteAt() const;
    void CloseLink(std::span<const AdapterLine> closingLines);
    void PollNetPrinter();
    void TakeNetPrinterEvents();
    void EndNetPrinter();
    void AnswerPlotterQueries();
    void TakePlotterBytes(std::span<const uint8_t> bytes);
    const PrinterLanguage* LivePlotLanguage();
    bool DecodeDue() const;
    void CountIdleTick();
    std::optional<std::string> TakeDumpName();
    void SaveDump();
    void KeepUnreadDump();
    void ReportSave(int number, const tl::expected<std::string, std::string>& saved);
    void EmptyFullCapture();
    void StopAfterTickFailure(const CException& error);
    void ShowDecoded(const std::vector<std::string>& news);
    void PollStateAnswer();
    void Pause(unsigned ms);
    bool PrintInHand() const;
    void RefuseWhileLineBusy() const;
    void ReportLeftOutProfiles(const ProfileSet& profiles);
    void RememberMatch(const InstrumentProfile& profile);
    void RunAsController(const std::function<void()>& job);
    std::vector<std::string> PlotterSeatLines() const;
    void SendPlotterSeat();
    void TakeControllerSeat();
    void BeginGrab(const InstrumentProfile* profile, const ProfileSet& profiles);
    void GrabTick();
    void FinishGrab();
    void EndGrabAfterFailure(const CException& error);
    void ShowGrabbedPicture(const std::vector<uint8_t>& payload, bool inBuffer);
    void AbandonGrab() noexcept;
    std::string CaptureSource() const;

    AppSettings m_settings;
    ScreenPicture m_picture;
    CSerialPort m_Port;
    uint32_t m_nTimer = 0;
    std::vector<uint8_t> m_Capture;
    uint32_t m_nIdle = 0;
    int32_t m_nDecoded = 0;
    // The Plotter mode reads what it hears once, as it arrives: the
    // questions are answered from it and the plot drawn. The bytes of the
    // capture buffer it has read; its plot's language while the buffer holds
    // a plot; and whether the buffer holds a piece of a plot cut at the
    // capture limit, which goes on drawing with the plotter's state.
    PlotterStream m_Plotter;
    std::size_t m_nPlotterFed = 0;
    const PrinterLanguage* m_pPlotLanguage = nullptr;
    bool m_bPlotGoesOn = false;
    bool m_bToldUnanswered = false;
    // Poll ticks since the idle count last went up (see CountIdleTick).
    unsigned m_nIdleTicks = 0;
    // How long and how large Ghostscript may run for a PostScript print
    // (tests shorten it).
    PostScriptLimits m_PostScriptLimits;
    // The capture buffer is emptied when it reaches this size (tests lower it).
    std::size_t m_nCaptureLimit = kCaptureLimit;
    // The Get Screen waiting for its reply, the timer that reads it, and
    // whether its port was opened for it alone.
    std::optional<GrabSession> m_Grab;
    uint32_t m_nGrabTimer = 0;
    bool m_bGrabOwnsPort = false;
    // The automatic saves of plots still being drawn or written.
    BackgroundSaves m_PlotSaves;
    LinkMode m_mode = LinkMode::Off;
    // The network printer's ports and jobs while its mode is on.
    std::unique_ptr<NetPrinterJobs> m_NetPrinter;
    // When the mode was switched on, and whether a byte came since.
    std::chrono::steady_clock::time_point m_tModeOn{};
    bool m_bReceivedInMode = false;
    std::vector<uint8_t> m_StateAnswer;
    // The opened document's bytes, and whether its picture is on screen.
    std::vector<uint8_t> m_Document;
    bool m_bShowingDocument = false;
    // Where the print in hand ends, and when its last byte came.
    StreamFramer m_Framer;
    std::optional<std::chrono::steady_clock::time_point> m_tLastByte;
    // The status the framed capture last gave.
    std::string m_strFramedStatus;
    // The capture that is on listens as a device (the listen-only capture).
    bool m_bListening = false;
    // The poll period of the mode that is on.
    unsigned m_nPollPeriodMs = kPollPeriodMs;
    IAppHost* m_pHost = nullptr;
    uint32_t m_nCapturesBegun = 0;
    // The image saved of the capture on screen, and its dump number while
    // it is being saved (none once the next capture began).
    std::string m_strSavedImage;
    std::optional<int> m_nShownDump;
    std::string m_strCaptureSource;
    std::string m_strIdentity;
};
