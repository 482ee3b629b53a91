#pragma once

#include "app/fSeleFileSavePath.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace Lunovex::Test {

// Confirms the save-folder dialog with folder as soon as it is up, once, as a person answers it.
inline void confirmSaveFolderWhenAsked(const QString& folder)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
        auto* dialog = qobject_cast<fSeleFileSavePath*>(QApplication::activeModalWidget());
        if (!dialog) return;
        control<QComboBox>(dialog, "Combo1")->setEditText(folder);
        control<QPushButton>(dialog, "Command2")->click();
        poll->deleteLater();
    });
    poll->start(10);
}

} // namespace Lunovex::Test
