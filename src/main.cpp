#include "app/Application.h"
#include "app/fCover.h"
#include "web/Browser.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    Lunovex::Browser::prepareProcess();
    QApplication app(argc, argv);
    Lunovex::InitApplication(app);
    int result = 0;
    {
        Lunovex::fCover cover;
        cover.Form_Load();
        result = app.exec();
    }
    Lunovex::EndApplication();
    return result;
}
