// Acts on the next modal dialog once it is up, from inside the event loop of its exec().
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace grivane::testing {

// Polls until a modal widget is active, then hands it to act, which should close it. Gives up
// after about five seconds, so that a dialog that never opens does not hang the test, and
// rejects a dialog that act left open (a failed assertion inside it, say).
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog came up";
            return;
        }
        QPointer<QWidget> watched = modal;
        act(modal);
        if (watched && watched->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            if (auto* dialog = qobject_cast<QDialog*>(watched.data())) dialog->reject();
        }
    });
    timer->start(10);
}

}  // namespace grivane::testing
