#pragma once

// From now on the child's file operations are counted, and the child is
// killed (SIGKILL) just before operation killAt (1 the first; 0 never).
void TrialStartCounting(long killAt);
// The operations counted so far.
long TrialOperations();
// The number of the operation that removed the process's journal at its
// normal end (0 before): the last moment a kill leaves a journal.
long TrialJournalEnd();
