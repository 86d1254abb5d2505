#pragma once
// A dialog the user may resize: chosen controls follow the right and bottom edges, a size grip sits
// in the lower-right corner, the dialog never gets smaller than it was made, and its controls take
// the colours of the current scheme.

#include "ui/CDialog.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QSizeGrip;

namespace orquil::ui {

class CResizingDialog : public CDialog {
public:
    /// The size grip's control id.
    static constexpr int kGripperId = 17733;
    /// Anchor modes, horizontally and vertically alike.
    static constexpr int kKeep = 0;
    static constexpr int kStretch = 1; // the right (bottom) edge follows the size change
    static constexpr int kMove = 2;    // the control moves by the size change

    explicit CResizingDialog(int templateId, QWidget* parent = nullptr);
    ~CResizingDialog() override;

    /// Anchors a control of the template by its id with its current rectangle; subclasses call it
    /// from their OnInitDialog after the base's. An id the template lacks anchors nothing.
    void AddAnchor(int controlId, int horizontal, int vertical, int excludeFromErase = 0);
    /// Lets both the width and the height change again.
    void EnableResize();
    void HideGripper();
    /// The scheme's colours on every control: edits and lists 67 on 68, the rest 71 with text 65.
    /// Run at initialisation; again whenever the scheme changes.
    void ApplySchemeColors();

    /// The size the dialog had once initialised: it never gets smaller.
    QSize GetMinimumTrackSize() const { return m_minimumSize; }
    bool IsInitialised() const { return m_initialised; }
    QSizeGrip* GetGripper() const { return m_gripper; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

    /// 1: the width (height) may change. Subclasses set them before the base's OnInitDialog.
    int m_resizeHorizontally = 1;
    int m_resizeVertically = 1;

private:
    struct Anchor {
        int controlId = 0;
        int horizontal = kKeep;
        int vertical = kKeep;
        QRect rect; // in its parent's coordinates, as last placed
        int excludeFromErase = 0;
        QPointer<QWidget> control;
    };

    void ApplySizeLimits();

    std::vector<Anchor> m_anchors;
    QSize m_oldSize;
    QSize m_minimumSize;
    QSizeGrip* m_gripper = nullptr;
    bool m_initialised = false;
};

} // namespace orquil::ui
