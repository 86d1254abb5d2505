#pragma once
// What the folder dialog and pane tests share: a frame that records its browse requests, a
// script for modal dialogs (each dialog that shows gets the next action, or Escape when none is
// left), and typing into a dialog's controls.

#include "FolderTreeTestSupport.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tests/support/ModalScript.h"
#include "ui/CDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orquil::test {

/// A frame that keeps every browse request as the list of its folders' paths and the multi flag.
class BrowseRecordingFrame : public FakeBrowserFrame {
public:
    struct Request {
        std::vector<std::string> paths;
        int multi = 0;
    };
    void BrowseFolders(const CDirRefTable& folders, int multi, int) override
    {
        Request request;
        request.multi = multi;
        for (int i = 0; i < folders.GetCount(); ++i)
            request.paths.push_back(Utf8(folders.GetAt(i)->GetPath()));
        requests.push_back(request);
    }
    std::vector<Request> requests;
};

inline QWidget* Control(QDialog* dialog, int id)
{
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property("controlId").toInt() == id)
            return w;
    return nullptr;
}

inline QLineEdit* Edit(QDialog* dialog, int id)
{
    return qobject_cast<QLineEdit*>(Control(dialog, id));
}

/// Types the text into the edit as the user would (replacing what it holds).
inline void Type(QDialog* dialog, int id, const QString& text)
{
    QLineEdit* edit = Edit(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

inline void Press(QDialog* dialog, int id)
{
    auto* button = qobject_cast<QPushButton*>(Control(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

inline std::u16string U16(const std::string& text)
{
    const QString q = QString::fromStdString(text);
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
}

} // namespace orquil::test
