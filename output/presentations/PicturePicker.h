#pragma once
// The program's item picker as the creators' Add buttons reach it: installed once at start-up by
// the application, which owns the picker; the creators' commands bind it to their frame.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class IBrowser;

namespace orquil::presentations {

/// Opens the picker over the frame's folders with the owner as parent and the title (empty: the
/// picker's own): the chosen pictures in the order the user collected them, nothing on Cancel.
using PicturePicker = std::function<std::optional<std::vector<std::u16string>>(QWidget* owner, IBrowser* frame,
                                                                               const std::u16string& title)>;

void SetPicturePicker(PicturePicker picker);
/// The installed picker; empty when none is (the wizards then show a plain file dialog).
const PicturePicker& GetPicturePicker();

/// What a wizard's Add button calls: the picker bound to one frame, or nothing.
using BoundPicturePicker = std::function<std::optional<std::vector<std::u16string>>(QWidget* owner)>;
/// The installed picker bound to the frame and a title; empty when none is installed.
BoundPicturePicker BindPicturePicker(IBrowser* frame, std::u16string title = {});

} // namespace orquil::presentations
