#pragma once
// A client-running check that answers from a script: "running" for the first
// `runningAnswers` questions, then "not running".  It counts the questions.
#include <memory>

class ScriptedClientCheck
{
public:
    explicit ScriptedClientCheck(int runningAnswers) : m_state(std::make_shared<State>(State{runningAnswers, 0})) {}

    bool operator()() const
    {
        ++m_state->asked;
        return m_state->asked <= m_state->runningAnswers;
    }
    int asked() const { return m_state->asked; }

private:
    struct State
    {
        int runningAnswers;
        int asked;
    };
    // Shared, because the window keeps its own copy of the check.
    std::shared_ptr<State> m_state;
};
