#!/usr/bin/env python3
"""The speed printout's own pieces: its batch file and its tick arithmetic.

Runs without DOSBox: python3 tests/platform/dos/dosbox/speed_harness_test.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import speed_in_dosbox as speed  # noqa: E402


class TimingBatch(unittest.TestCase):
    def test_each_run_lies_between_two_tick_notes(self):
        runs = (('A', ('/ITx', '/OFA.BMP'), ''), ('B', ('/V38', '/ITy', '/OFB.BMP'), ''))
        lines = speed.timing_batch(runs).decode('latin-1').split('\r\n')
        self.assertEqual(lines[0], '@ECHO OFF')
        self.assertEqual(lines[1:7], [
            'TICKS.COM > A.T0', 'TARVO.EXE /ITx /OFA.BMP > A.OUT', 'TICKS.COM > A.T1',
            'TICKS.COM > B.T0', 'TARVO.EXE /V38 /ITy /OFB.BMP > B.OUT', 'TICKS.COM > B.T1'])
        self.assertEqual(lines[7:], [''])


class Seconds(unittest.TestCase):
    def test_ticks_count_18_2_a_second_and_wrap_at_midnight(self):
        cases = (
            (100, 100, 0.0),
            (100, 191, 91 / speed.TICKS_PER_SECOND),                    # about 5 s
            (speed.TICKS_PER_DAY - 10, 8, 18 / speed.TICKS_PER_SECOND),  # over midnight
        )
        for before, after, seconds in cases:
            with self.subTest(before=before, after=after):
                self.assertAlmostEqual(speed.seconds_between(before, after), seconds)
        self.assertAlmostEqual(speed.seconds_between(0, 182), 9.9964, places=3)


if __name__ == '__main__':
    unittest.main()
