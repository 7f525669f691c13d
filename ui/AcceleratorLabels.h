// The modifier names that menus show beside their shortcuts ("Ctrl+C").
#pragma once

// Names the modifiers in the interface language: after its catalogue is loaded, before menus are built.
void TranslateAcceleratorModifiers();
