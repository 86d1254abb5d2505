#pragma once
// What the Edit mode and the batch preview's view tab strips share: the fit zoom and the navigator
// opened over a view.

class CEditDIBView;
class QAbstractButton;
class QWidget;
class SurveyWindow;

/// The zoom that fits a picture into a view of the given size, 5 pixels of either side left free
/// when that side is larger than 5: mode 1 fits the width, 2 the height, 3 the whole picture.
/// 1 for a picture or view of no size.
double FitZoomFactor(int viewWidth, int viewHeight, int imageWidth, int imageHeight, int mode);

/// Opens the overview of the view's picture with the frame of the shown part under the mouse (the
/// window kept on the screen) and starts dragging that frame; null without a picture. The owner
/// watches the overview's events (its button coming up ends the drag).
SurveyWindow* OpenViewNavigator(QWidget* owner, CEditDIBView* view);
/// Ends the drag, lets the overview go (the pointer cleared first, so a call from its events finds
/// nothing to close) and lets the navigator button come up.
void CloseViewNavigator(SurveyWindow*& survey, QWidget* owner, QAbstractButton* button);
