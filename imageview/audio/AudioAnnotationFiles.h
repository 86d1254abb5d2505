#pragma once
// Where an image's audio annotation lives and the private working copies made of it.

#include "filemodel/DirEntryRefCountPtr.h"

#include <string>

namespace orquil::audio {

/// The side-car beside an image: only the file name's extension becomes ".wav" (a name without
/// one, or with only a leading dot, gets ".wav" added).
std::u16string AnnotationSidecarPath(const std::u16string& imagePath);
/// A new empty "ZEL*.wav" file of this user's in the temporary folder; empty when none could be
/// made. Each use takes a new one: a name once deleted is never written again, so nobody can put
/// a link of theirs in its place.
std::u16string MakeAnnotationTempPath();
/// Whether the entry has an annotation, embedded or beside it.
bool HasAudioAnnotation(const DirEntryRefCountPtr& entry);
/// Writes the annotation into target (a file made by MakeAnnotationTempPath): the embedded one
/// when there is one, else a copy of the side-car. False (and no target) when there is neither or
/// writing failed.
bool ExtractAudioAnnotation(const DirEntryRefCountPtr& entry, const std::u16string& target);

} // namespace orquil::audio
