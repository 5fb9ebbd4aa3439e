/* A firmware that counts: its initialised data sits in flash after the
   code and is copied to RAM at reset, as a linker script's AT > FLASH asks. */
#include <stdint.h>

extern uint32_t _data_load[], _data_start[], _data_end[], _bss_start[], _bss_end[], __stack_top[];

uint32_t blink_period = 250;
static volatile uint32_t ticks;

static void count(void)
{
  for (;;)
    ticks += blink_period;
}

/* The words between two of the linker script's symbols, counted by their
   addresses, which belong to no object that C knows. */
static uintptr_t words_between(const uint32_t* start, const uint32_t* end)
{
  return ((uintptr_t)end - (uintptr_t)start) / sizeof(uint32_t);
}

void reset_handler(void)
{
  for (uintptr_t word = 0; word < words_between(_data_start, _data_end); ++word)
    _data_start[word] = _data_load[word];
  for (uintptr_t word = 0; word < words_between(_bss_start, _bss_end); ++word)
    _bss_start[word] = 0;
  count();
}

__attribute__((section(".vectors"), used)) const uintptr_t vectors[] = {
  (uintptr_t)__stack_top,
  (uintptr_t)reset_handler,
};
