#pragma once
// A modal waiting dialog with an endlessly running snake (template 4222) that closes by itself
// when the worker it waits for raises the shared quit token, and raises the token itself when it
// closes first (Cancel), so the worker stops at its next check.

#include "core/ThreadStore.h"
#include "platform/base/WinTypes.h"

#include <string>

class QDialog;
class QTimer;
class QWidget;

class CEZSnakeCtrl;

class CIndefiniteProgressDialog {
public:
    static constexpr int kTemplateId = 4222;
    static constexpr int kSnakeId = 4250;
    static constexpr int kMessageId = 4251;
    static constexpr int kTimerMs = 10;

    CIndefiniteProgressDialog(std::u16string title, std::u16string message, QWidget* parent, BOOL hideCancel);
    ~CIndefiniteProgressDialog();
    CIndefiniteProgressDialog(const CIndefiniteProgressDialog&) = delete;
    CIndefiniteProgressDialog& operator=(const CIndefiniteProgressDialog&) = delete;

    /// A counted reference to the token, for the worker.
    CThreadStore::QuitThreadPtr GetQuitToken() const { return m_token; }
    /// 0 when the worker's token ended it, IDCANCEL when the user did; -1 without the template.
    INT_PTR DoModal();
    /// The snake while the dialog runs (null otherwise).
    CEZSnakeCtrl* GetSnake() const { return m_snake; }

private:
    void OnInitDialog(QDialog* dialog);
    void OnTimer(QDialog* dialog);

    std::u16string m_title;
    std::u16string m_message;
    QWidget* m_parent;
    BOOL m_hideCancel;
    CThreadStore::QuitThreadPtr m_token;
    CEZSnakeCtrl* m_snake = nullptr;
    bool m_endedByToken = false;
};
