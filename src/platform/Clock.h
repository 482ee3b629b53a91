#pragma once

#include <chrono>
#include <functional>

namespace Lunovex {

using std::chrono::milliseconds;

// Monotonic time in seconds. Elapsed times are differences of two readings, so a transfer
// that runs across midnight or a wall-clock change is measured right.
class Clock
{
public:
    static double seconds();

    // Tests may drive time themselves; an empty function returns to the real clock.
    static void setTestSource(std::function<double()> source);
};

// Every fixed duration of the product, in one place. Production uses the values below;
// tests shrink them (scaleAll) or set single ones, and reset() brings them back.
struct Timing
{
    milliseconds startWindowDelay{100};      // start window: enables the search button
    milliseconds headerWait{30'000};         // method one: wait for the response headers
    milliseconds chunkWait{1'000};           // Inet: longest wait of one read for data
    milliseconds transferStall{120'000};     // method one, a saved link: no progress for this long fails it
    milliseconds articlePage{30'000};        // an article's page: its whole read (under method one, at
                                             // most the interval between transfers, at least articlePageLeast)
    milliseconds articlePageLeast{2'000};    // an article's page under method one: the shortest read allowed
    milliseconds downloaderTimeout{300'000}; // Downloader control: no progress for this long
    milliseconds pageLoad{90'000};           // harvest: longest wait for a result page to load
    milliseconds pageSettle{1'000};          // harvest: wait after clicking the next-page link
    milliseconds pauseSecond{1'000};         // harvest: one second of the chosen pause between pages
    milliseconds newWindowWait{10'000};      // browser: how long a new window may take to name its address
    milliseconds linkSaveWait{300'000};      // browser: how long a link the user saves may take to start
    milliseconds pageBoxRepeat{1'000};       // browser: a page's box this soon after its last may drop more
    milliseconds newWindowSpan{2'000};       // browser: new windows a page opens within it count together
    milliseconds loginWaitLong{10'000};      // web login: wait for the login page
    milliseconds loginWaitShort{5'000};      // web login: wait after submitting
    milliseconds supervisionTick{1'000};     // download window Timer1
    milliseconds schedulingTick{1'000};      // download window Timer_Down
    milliseconds downloaderTick{1'000};      // Downloader control's stall check
    milliseconds autoAnalysisTick{60'000};   // search window Timer1
    milliseconds loginRefreshTick{60'000};   // download window Timer2
    milliseconds xmlHttpPoll{10};            // uXMLHTTP tmrReader
    milliseconds xmlHttpStall{60'000};       // uXMLHTTP: nothing coming for this long ends a request
    milliseconds xmlHttpDeadline{120'000};   // uXMLHTTP: the longest a request may take, trickling or not
    milliseconds waitPoll{10};               // how often a wait looks at its condition
    milliseconds wokenWaitPoll{250};         // the same for a wait its signals wake: a fallback only
    milliseconds stepSlice{5};               // a flow's loop lets the window serve its events after this long
    milliseconds listRepaint{33};            // coalesced repaint of changed list rows
    milliseconds rowProgress{250};           // a transfer rewrites its row's progress at most this often
    milliseconds fileBodyReport{10};         // a body going into a file is reported at most this often
    milliseconds keptConnection{30'000};     // transfers: how long a connection waits for the next request
    milliseconds listSave{1'000};            // a changed list is written to its file after this wait
    milliseconds listFlush{10'000};     // longest wait for a kept list's last write (program end, a read)
    milliseconds instanceAnswer{5'000}; // a second start: longest wait for the running copy's answer
    milliseconds libraryFlush{10'000};  // a library closed with its window: longest time left for its writes
    milliseconds librarySlice{100};     // the library: longest time one slice of a long write holds the file
    milliseconds libraryRetry{2'000};   // the library: how soon a write it could not do is tried again
    milliseconds asideEnd{5'000};       // program end: longest wait for work still running aside
    milliseconds busAtExit{1'000};      // program end: longest wait for a session bus still being reached
    milliseconds pdfFile{30'000};       // the PDF helper: longest time for one file (for its text, one page)
    milliseconds pdfText{300'000};      // the PDF helper: longest time for the whole text of one file
    milliseconds indexYield{1'000};     // text indexing: how often it looks again whether transfers are done
    milliseconds indexAwayLook{10'000}; // text indexing: how often it looks whether a file not there is back
    milliseconds textNewsSearch{
        1'000}; // the library's filter: how often more text indexed asks a search shown again
    milliseconds desktopAnswer{25'000}; // the desktop's opener, file manager: what it says later is no answer

    static Timing& current();
    static void reset();
    // Multiplies every duration but the two polling intervals by factor (at least 1 ms each).
    static void scaleAll(double factor);
};

} // namespace Lunovex
