// Gives the makers (projects/) the photo printing, e-mail and upload windows they hand their pictures on to.
#pragma once

void RegisterMakerSharing();
