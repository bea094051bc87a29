// Painting's test hooks: top-level windows' images and the screen's image are made only when
// something draws into them, reads them or shows them, and the windows are walked for a paint only
// when one may wait; tests count them.
#pragma once

namespace lwplatform::test {

// Images made for top-level windows so far: each new image and each resize of one counts once.
int TopLevelImagesMade();
// Whether the screen's image (what is drawn into the screen DC where no display is read) exists.
bool ScreenImageMade();
// Frees the screen's image, so that a test sees whether something makes it again; false (and
// nothing freed) while a screen DC is out.
bool DropScreenImage();
// Walks of all windows made so far to find one waiting for WM_PAINT.
int PaintWalks();

} // namespace lwplatform::test
