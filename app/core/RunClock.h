#pragma once

// The time a run is measured in and the pauses of its polling: a steady clock (a change
// of the wall clock never makes a run's time go backwards) and real sleeps. The job
// controller uses the one given to it; tests give one of their own to make a run's
// times known in advance. Any thread.
class RunClock {
 public:
  virtual ~RunClock() = default;
  // Seconds since an arbitrary fixed point.
  virtual double nowSeconds();
  virtual void sleepMs(int milliseconds);
};
