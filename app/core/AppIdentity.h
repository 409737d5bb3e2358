#pragma once

// The names that identify this program to the user and to the system: the vendor and
// application names fix where the configuration lives, the product title is the caption
// of every job message and the title of the About box.
struct AppIdentity {
  static constexpr const char* kVendorName = "Brightmoor Works";
  static constexpr const char* kAppName = "Framewell Professional3";
  static constexpr const char* kProductTitle = "Framewell Professional Edition v.3";
  // The single-instance checker's name. Nothing ever asks the checker whether another
  // copy runs; a second copy starts normally and shares the configuration.
  static constexpr const char* kInstanceName = "{6C1F7A2E-9B34-4D58-A0E1-3F27C95B8D40}";
};
