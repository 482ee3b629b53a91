// Taking a 2,000-item result page from the live page: a snapshot of the page, parsed and walked
// here, against the same extraction written as one JavaScript function run in the page itself, in
// the same run. Then the longest time the window stops serving events while "加入本页到列表" takes the
// page into the harvest list.

#include "BenchSupport.h"

#include "app/Settings.h"
#include "publisher/ResultExtraction.h"
#include "harvest/fWebSearch.h"
#include "support/RunFlow.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "web/Browser.h"
#include "web/Dom.h"
#include "widgets/ReportList.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>

using namespace Lunovex;

namespace {

// 2,000 items, of which those with i % 4 == 3 get no Open URL button, so 1,500 carry the sfxbutton
// image that both extractions require.
constexpr int kItems = 2000;
// Each timing below keeps the fastest of these rounds.
constexpr int kRounds = 5;

// Three of four items may be read in full; titles and addresses vary in the ways pages do.
QByteArray bigResultPage()
{
    QByteArray page = "<!DOCTYPE html><html><head><title>Results</title></head><body>"
                      "<header><h1>Search results</h1></header><ul id='allTabsContainer'>";
    for (int i = 0; i < kItems; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Seven is tested first, so i = 35 gives "abs" and i = 10 gives "FULL". The script
        // rewrites either, in any case, to /pdf/.
        const QByteArray kind = i % 7 == 0 ? "abs" : (i % 5 == 0 ? "FULL" : "full");
        // The title mixes an element and an entity, and the address holds an escaped ampersand, so
        // both extractions must read text and attributes alike for their entries to match.
        page += "<li class='searchResultItem'><div class='art_title'><a href='/doi/" + kind + "/10.5555/mv." +
                n + "?src=list&amp;n=" + n + "'>Article number " + n +
                " on <i>cells</i> &amp; tissues</a></div><div class='art_meta'>Journal of Research, 2026, "
                "vol. " +
                QByteArray::number(i % 40) + ", pp. 1-20, doi:10.5555/mv." + n + "</div>";
        // Items without this block fail the script's sfxbutton.gif check and are skipped.
        if (i % 4 != 3)
            page += "<div class='openUrl'><a href='/openurl?id=" + n +
                    "'><img src='/templates/jsp/images/sfxbutton.gif' alt='Open URL'></a></div>";
        page += "</li>";
    }
    return page + "</ul></body></html>";
}

// The same rules as the extraction here, as one function in the page.
const char* kScriptExtraction = R"JS(
(function () {
  var out = [];
  var container = document.getElementById('allTabsContainer');
  if (!container) return JSON.stringify(out);
  var items = container.getElementsByTagName('li');
  for (var i = 0; i < items.length; ++i) {
    var item = items[i];
    if (item.innerHTML.toLowerCase().indexOf('/sfxbutton.gif') < 0) continue;
    var divs = item.getElementsByTagName('div'), block = null;
    for (var d = 0; d < divs.length; ++d)
      if (divs[d].className.toLowerCase() === 'art_title') { block = divs[d]; break; }
    if (!block) continue;
    var links = block.getElementsByTagName('a');
    if (!links.length) continue;
    var title = links[0].innerText.trim(), href = links[0].href.trim();
    if (!title || !href) continue;
    var pdf = href.replace(/\/full\//gi, '/pdf/').replace(/\/abs\//gi, '/pdf/') + '?needAccess=true';
    out.push([title, pdf.replace(/&amp;/gi, '&'), document.URL]);
  }
  return JSON.stringify(out);
})()
)JS";

} // namespace

int main(int argc, char** argv)
{
    // The environment exists before the application and prepares it once the application is built.
    Test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.prepare(app);
    // Declared after app, it is destroyed before app, since locals end in reverse order.
    const Lunovex::Bench::ApplicationEnd ending;
    Test::ScriptedPrompts prompts;
    SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0"));

    const QByteArray html = bigResultPage();
    // The routes run inside the constructor through a blocking call, so capturing html by
    // reference holds for that call.
    Bench::ServerThread server(
        [&](Test::FixtureServer& s) { s.route(QStringLiteral("/big"), Test::Route::html(html)); });

    auto* window = new fWebSearch;
    window->show();
    Browser* browser = window->browser();
    browser->navigate(server.url(QStringLiteral("/big")));
    // Waits up to 60 s, woken by documentComplete, until the browser is idle on /big. Otherwise
    // the benchmark exits with 1.
    if (!Test::serveUntil([&] { return !browser->busy() && browser->locationUrl().endsWith("/big"); },
                          std::chrono::milliseconds(60'000), browser, &Browser::documentComplete)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }

    // The 1e9 start values are replaced by the first round's readings.
    double bestSnapshot = 1e9, bestParse = 1e9, bestWalk = 1e9, bestOurs = 1e9, bestScript = 1e9;
    qsizetype ours = 0, theirs = 0;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        std::shared_ptr<const Dom> page = Test::awaited(browser->snapshot());
        const double snapshot = Bench::elapsedMs(t);
        // The snapshot has the page write its tree and reads it; the reading alone, to tell the two apart.
        const QString tree =
            Test::awaited(browser->runScript(Dom::snapshotScript())).toList().value(1).toString();
        // The extra tree fetch above is left out of every timing, so parse covers
        // Dom::fromSnapshot alone.
        t.restart();
        const std::unique_ptr<Dom> again = Dom::fromSnapshot(tree, page->url());
        const double parse = Bench::elapsedMs(t);
        t.restart();
        // The walk runs on the timed snapshot, not on the reparsed tree.
        const QList<ExtractedEntry> entries = ExtractResultEntries(page.get());
        const double walk = Bench::elapsedMs(t);
        bestSnapshot = std::min(bestSnapshot, snapshot);
        bestParse = std::min(bestParse, parse);
        bestWalk = std::min(bestWalk, walk);
        // The sum is taken within one round, so it may exceed bestSnapshot + bestWalk when those
        // came from different rounds.
        bestOurs = std::min(bestOurs, snapshot + walk);

        t.restart();
        std::optional<QString> answer;
        browser->page()->runJavaScript(QString::fromUtf8(kScriptExtraction),
                                       [&](const QVariant& v) { answer = v.toString(); });
        // If no answer arrives within 30 s, value_or yields an empty string, which parses to an
        // empty array and zero rows.
        Test::serveUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(30'000));
        const QJsonArray rows = QJsonDocument::fromJson(answer.value_or(QString()).toUtf8()).array();
        QList<ExtractedEntry> scripted;
        for (const QJsonValue& r : rows)
            scripted.append({r[0].toString(), r[1].toString(), r[2].toString(), QString()});
        // The script's time includes parsing its JSON and building the list, as the walk's does.
        bestScript = std::min(bestScript, Bench::elapsedMs(t));

        // The counts come from the last round. Once same is false it stays false, and only the
        // common prefix is compared.
        ours = entries.size();
        theirs = scripted.size();
        for (qsizetype i = 0; same && i < std::min(ours, theirs); ++i)
            same = entries[i].Title == scripted[i].Title && entries[i].PdfAddress == scripted[i].PdfAddress;
    }

    // The whole command on the window, with a 10 ms timer watching how long events wait.
    QElapsedTimer gap;
    double longestGap = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, Bench::elapsedMs(gap));
        gap.restart();
    });
    watch.start(10);
    // Events left from the rounds are served first, and the reset below keeps their gaps out of
    // the reading.
    Test::serveFor(std::chrono::milliseconds(100));
    longestGap = 0;
    gap.restart();
    QElapsedTimer command;
    command.start();
    // The click runs the command synchronously, so commandMs is the time spent inside it.
    window->findChild<QPushButton*>(QStringLiteral("Command9"))->click();
    const double commandMs = Bench::elapsedMs(command);
    // Work the command queued shows in the gap reading only if it runs within these 50 ms.
    Test::serveFor(std::chrono::milliseconds(50));
    watch.stop();

    std::printf("page: %d items, %.1f MB of HTML; %lld full-text entries here, %lld by the script%s\n",
                kItems, double(html.size()) / 1e6, static_cast<long long>(ours),
                static_cast<long long>(theirs), same && ours == theirs ? ", the same" : ", DIFFERENT");
    std::printf(
        "snapshot (written and read) %.1f ms (of which reading %.1f ms), walk %.1f ms, together %.1f ms\n",
        bestSnapshot, bestParse, bestWalk, bestOurs);
    std::printf("one JavaScript function in the page: %.1f ms\n", bestScript);
    // Above 1, the snapshot-and-walk road is slower than the script. The goal allows up to 3.
    std::printf("ratio %.2f (goal <= 3)\n", bestOurs / bestScript);
    std::printf("加入本页到列表 on the window: %.1f ms, %d entries listed, longest wait of an event %.1f ms "
                "(goal <= 100)\n",
                commandMs, window->harvestList()->count(), longestGap);
    window->close();
    // Objects queued for deletion by the close are deleted now, while the application still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
