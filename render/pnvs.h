// Night vision: follows view changes.
#pragma once

void PNVS_FollowView(int view);
