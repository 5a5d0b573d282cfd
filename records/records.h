// Employee records: the employee table, the number of sales persons, and the
// routines that fill the entered fields from the console. The layer above
// the console: it talks through the console dialogue (console/dialogue.h)
// and uses nothing else. Pay and reports, above it, read the table; the
// menu calls the routines.
//
// The table is a set of parallel arrays indexed by record index 0 to 99; the
// operator sees the record number, index + 1. The records in use are indexes
// 0 through numArryval, and every routine over all records runs the record
// loop: numCtr from 0 while numCtr <= numArryval. A record whose ID is below
// 1 is empty: the listings and the pay file show it as a row without data.
#pragma once

#include <cstdint>

constexpr int numTablesize = 100;   // records in the table
constexpr int numNamesize = 7;      // characters in a name field
constexpr int numNamestore = 1000;  // characters in each name store
// A name store holds the name field of every record; the positions after
// the last record's field are never addressed.
static_assert(numNamestore >= numTablesize * numNamesize, "a name store must hold a field for every record");

// ---- Counts and counters ------------------------------------------------------

constexpr int16_t numEmpstart = 5;  // the number of sales persons when the program starts

extern int16_t numEmp;      // number of sales persons as last typed, -32768 to 100; numEmpstart at start
extern int16_t numArryval;  // highest record index in use, numEmp - 1 (at most 99; below 0: none)
extern int16_t numCtr;      // record counter of every record loop, shared by all routines
extern int16_t numCtr2;     // character counter over the seven positions of a name field

// ---- The table ----------------------------------------------------------------------

extern int16_t aryEmpid[numTablesize];         // employee ID; below 1 marks an empty record
extern char aryEmplname[numNamestore];         // last names: 7 characters at 7 * index, no terminator
extern char aryEmpfname[numNamestore];         // first names, laid out as the last names
extern double aryEmprate[numTablesize];        // hourly pay rate
extern double aryEmpwk1hrs[numTablesize];      // hours worked in week 1
extern double aryEmpwk2hrs[numTablesize];      // hours worked in week 2
extern double aryEmpreghrs[numTablesize];      // computed: regular hours of the period
extern double aryEmpothrs[numTablesize];       // computed: overtime hours of the period
extern double aryEmpgross[numTablesize];       // computed: gross pay
extern double aryEmpficatx[numTablesize];      // computed: FICA tax
extern double aryEmpfedtx[numTablesize];       // computed: federal tax
extern double aryEmpstatetx[numTablesize];     // computed: state tax
extern double aryEmpcitytx[numTablesize];      // computed: city tax
extern double aryEmptotaltx[numTablesize];     // computed: total tax
extern double aryEmpnet[numTablesize];         // computed: net pay

// Every number field of a record, rate to net pay, in the order above.
constexpr int numNumberfields = 12;
extern double* const aryNumberfields[numNumberfields];

// The count question: sets numEmp and numArryval; refuses more than 100.
void initarry();
// Bulk entry: asks the six fields of every record in use.
void enterdata();
// Single-record edit: shows the numbered listing, asks a record number from
// 1 to 100 and the six fields of that record.
void editdata();
// The numbered listing that the edit shows first. The listings read the
// table, so they sit above it: the routine (displaydata2) is given from
// above when the program starts.
extern void (*routineEditlisting)();
