// Names and descriptions of the window's controls for assistive technology.
#pragma once

namespace plim {

class Form1;

void describe_controls(Form1& form);

}  // namespace plim
