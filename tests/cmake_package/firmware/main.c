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

void reset_handler(void)
{
  const uint32_t* from = _data_load;
  for (uint32_t* to = _data_start; to < _data_end; ++to)
    *to = *from++;
  for (uint32_t* to = _bss_start; to < _bss_end; ++to)
    *to = 0;
  count();
}

__attribute__((section(".vectors"), used)) const uintptr_t vectors[] = {
  (uintptr_t)__stack_top,
  (uintptr_t)reset_handler,
};
