#include "app/Application.h"
#include "app/Forms.h"
#include "app/fCover.h"
#include "platform/EndSignals.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "web/Browser.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    Lunovex::Browser::prepareProcess();
    QApplication app(argc, argv);
    // Asked to end by the system (a logout, `kill`), the program ends as "退出软件" ends it.
    Lunovex::QuitOnEndSignals();
    // One copy per user: a second start hands over to the running copy before it reads or writes
    // any setting, list or library.
    Lunovex::NameApplication();
    Lunovex::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const Lunovex::SingleInstance::Start start = instance.claim();
    if (start == Lunovex::SingleInstance::Start::HandedOver) return 0;
    Lunovex::InitApplication(app);
    if (start == Lunovex::SingleInstance::Start::NoAnswer) {
        Lunovex::SayRunningCopyDoesNotAnswer();
        return 1;
    }
    QObject::connect(&instance, &Lunovex::SingleInstance::anotherStart, &app, [] {
        if (const QWidget* shown = Lunovex::BringProgramForward())
            qCInfo(Lunovex::lcApp) << "brought forward:" << shown->objectName();
    });
    int result = 0;
    {
        Lunovex::fCover cover;
        cover.Form_Load();
        result = app.exec();
        // Once no loop runs any more: a quit that did not come through the start window ends as one
        // that did.
        cover.close();
    }
    Lunovex::EndApplication();
    return Lunovex::EndProcess(result);
}
