#pragma once

// Makes the panel's own controls known to the engine's loader by the class
// names its forms give them (Knob, Led, PortSelector), with the knobs' own
// attributes (ATTR_ALLOWED_MIN, ATTR_ALLOWED_MAX, ATTR_SENT_VALUE). Called
// once, before a form is loaded.
void RegisterPanelWidgets();
