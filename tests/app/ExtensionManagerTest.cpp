/*
 * Checks the manager's request states over a fake backend that records each submission and its
 * delegate. The tests then call the delegate's approval, finish and fail callbacks by hand to play
 * the platform's answers. They cover the status text for each result, the awaiting-approval flag
 * and its signal, and how long a failure reason lasts. They also cover the set-up step that may
 * show Settings and a problem the backend reports at launch.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>
#include <vector>

#include "app/ExtensionManager.h"

namespace vidlark {
namespace {

// Records submissions; the test plays the platform's later callbacks.
class FakeBackend : public sysext::SystemExtensionManager {
 public:
  // activation is false only for a deactivation; a set-up is also recorded as an activation, and
  // setUps tells the two apart.
  struct Submission {
    bool activation;
    QString identifier;
    sysext::ExtensionRequestDelegate* delegate;
  };
  void submitActivation(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    submissions.push_back({true, identifier, &delegate});
  }
  void submitDeactivation(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    submissions.push_back({false, identifier, &delegate});
  }
  void submitSetUp(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    submissions.push_back({true, identifier, &delegate});
    ++setUps;
  }
  // The launch test sets problem before the manager is built, and the manager turns it into its
  // first failure reason.
  std::optional<QString> approvedSetUpProblem() const override { return problem; }

  std::vector<Submission> submissions;
  int setUps = 0;
  std::optional<QString> problem;
};

class ExtensionManagerTest : public ::testing::Test {
 protected:
  ExtensionManagerTest() {
    auto fake = std::make_unique<FakeBackend>();
    // The raw pointer is taken before ownership moves into the manager, so the tests can still
    // reach the fake.
    backend = fake.get();
    manager = std::make_unique<ExtensionManager>(std::move(fake));
  }
  FakeBackend* backend;
  std::unique_ptr<ExtensionManager> manager;
};

TEST_F(ExtensionManagerTest, ActivationWalksThroughApprovalToItsResult) {
  EXPECT_EQ(manager->statusText(), "Idle");
  EXPECT_FALSE(manager->isAwaitingApproval());
  struct Case {
    std::function<void(sysext::ExtensionRequestDelegate&)> end;
    QString finalText;
  };
  // Result 0 completes, 1 means after a reboot, any other number is shown as it is, and a failure
  // puts "Request failed:" before the platform's text.
  const Case cases[] = {
      {[](auto& d) { d.requestDidFinishWithResult(0); }, "Request completed"},
      {[](auto& d) { d.requestDidFinishWithResult(1); }, "Request will complete after reboot"},
      {[](auto& d) { d.requestDidFinishWithResult(7); }, "Request finished with result 7"},
      {[](auto& d) { d.requestDidFailWithError("The camera device set-up was not approved."); },
       "Request failed: The camera device set-up was not approved."},
  };
  for (const Case& c : cases) {
    // Each case makes a new activation on the same manager, so the status must go back to
    // requested every time.
    manager->activate();
    ASSERT_FALSE(backend->submissions.empty());
    const auto& submission = backend->submissions.back();
    EXPECT_TRUE(submission.activation);
    EXPECT_EQ(submission.identifier, "com.wexton.Vidlark.CameraExtension");
    EXPECT_EQ(manager->statusText(), "Activation requested…");
    submission.delegate->requestNeedsUserApproval();
    EXPECT_EQ(manager->statusText(), "Awaiting approval to set up the Vidlark camera device");
    EXPECT_TRUE(manager->isAwaitingApproval());
    c.end(*submission.delegate);
    EXPECT_EQ(manager->statusText(), c.finalText);
    EXPECT_FALSE(manager->isAwaitingApproval());
  }
}

TEST_F(ExtensionManagerTest, FailedDeactivationReportsThePlatformsDescription) {
  QSignalSpy awaiting(manager.get(), &ExtensionManager::isAwaitingApprovalChanged);
  manager->deactivate("com.wexton.Vidlark.CameraExtension");
  ASSERT_EQ(backend->submissions.size(), 1u);
  EXPECT_FALSE(backend->submissions[0].activation);
  EXPECT_EQ(manager->statusText(), "Deactivation requested…");
  backend->submissions[0].delegate->requestDidFailWithError("The camera extension is not installed.");
  EXPECT_EQ(manager->statusText(), "Request failed: The camera extension is not installed.");
  EXPECT_FALSE(manager->isAwaitingApproval());
  // No approval was asked, so the flag stayed low and its signal never fired.
  EXPECT_EQ(awaiting.count(), 0) << "the flag never rose, so it never changed";
}

TEST_F(ExtensionManagerTest, TheFailureReasonStaysUntilTheNextRequest) {
  QSignalSpy reasons(manager.get(), &ExtensionManager::failureReasonChanged);
  EXPECT_EQ(manager->failureReason(), std::nullopt);
  manager->activate();
  backend->submissions.back().delegate->requestNeedsUserApproval();
  backend->submissions.back().delegate->requestDidFailWithError("pkexec is not installed.");
  EXPECT_EQ(manager->failureReason(), QString("pkexec is not installed."));
  EXPECT_EQ(reasons.count(), 1);

  // Trying again clears it at once; a good end leaves it cleared.
  manager->activate();
  EXPECT_EQ(manager->failureReason(), std::nullopt);
  // Clearing the reason counts as a change, so the signal fires a second time; the successful end
  // adds none.
  EXPECT_EQ(reasons.count(), 2);
  backend->submissions.back().delegate->requestDidFinishWithResult(0);
  EXPECT_EQ(manager->failureReason(), std::nullopt);
  EXPECT_EQ(reasons.count(), 2);
}

TEST_F(ExtensionManagerTest, FirstOfTwoRequestsToFinishLowersTheOneFlag) {
  manager->activate();
  manager->activate();
  ASSERT_EQ(backend->submissions.size(), 2u);
  backend->submissions[0].delegate->requestNeedsUserApproval();
  backend->submissions[1].delegate->requestNeedsUserApproval();
  EXPECT_TRUE(manager->isAwaitingApproval());
  // The later request finishes first and still lowers the one shared flag, although the earlier
  // one has not ended.
  backend->submissions[1].delegate->requestDidFinishWithResult(0);
  EXPECT_FALSE(manager->isAwaitingApproval());
  EXPECT_EQ(manager->statusText(), "Request completed");
}

TEST_F(ExtensionManagerTest, AlwaysReplacesAnInstalledCopy) {
  EXPECT_EQ(manager->actionForReplacingExtension({"a", "/old"}, {"a", "/new"}), sysext::ReplacementAction::replace);
  // Replacing is chosen even when the old and new paths are the same.
  EXPECT_EQ(manager->actionForReplacingExtension({"a", "/same"}, {"a", "/same"}), sysext::ReplacementAction::replace);
}

TEST_F(ExtensionManagerTest, TheSetUpStepIsARequestThatEndsInWords) {
  int shown = 0;
  manager->setShowSetUpSettings([&] { ++shown; });
  manager->activate();
  backend->submissions.back().delegate->requestDidFailWithError("The camera device set-up was not approved.");
  ASSERT_TRUE(manager->failureReason());

  // With no prompt up, openSystemSettings submits a set-up request instead of showing Settings,
  // and clears the old reason.
  manager->openSystemSettings();
  EXPECT_EQ(backend->setUps, 1);
  EXPECT_EQ(backend->submissions.back().identifier, "com.wexton.Vidlark.CameraExtension");
  EXPECT_EQ(manager->statusText(), "Activation requested…");
  EXPECT_EQ(manager->failureReason(), std::nullopt);
  // Result 2 from a set-up reads as already set up, and Settings is not shown.
  backend->submissions.back().delegate->requestDidFinishWithResult(2);
  EXPECT_EQ(manager->statusText(), "The Vidlark camera device is already set up");
  EXPECT_EQ(shown, 0);

  // While the prompt is up a second one would only queue behind it: the step says so and shows Settings.
  manager->openSystemSettings();
  backend->submissions.back().delegate->requestNeedsUserApproval();
  // While that set-up waits for approval, a further call submits nothing, shows Settings once and
  // says the prompt is already open; the flag stays raised.
  manager->openSystemSettings();
  EXPECT_EQ(backend->setUps, 2);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(manager->statusText(),
            "The password prompt for the camera device is already open, perhaps behind another window: type your "
            "password there");
  EXPECT_TRUE(manager->isAwaitingApproval());
  backend->submissions.back().delegate->requestDidFinishWithResult(0);
  EXPECT_EQ(manager->statusText(), "Request completed");
}

TEST(ExtensionManagerLaunchTest, AnApprovedSetUpWhoseDeviceIsGoneIsTheFailureReasonFromTheStart) {
  auto fake = std::make_unique<FakeBackend>();
  fake->problem = "The camera device was set up, but it is missing now.";
  FakeBackend& backend = *fake;
  ExtensionManager manager(std::move(fake));
  EXPECT_EQ(manager.failureReason(), QString("The camera device was set up, but it is missing now."));
  EXPECT_EQ(manager.statusText(), "Idle");
  // Trying again clears the launch-time reason at once and makes exactly one submission.
  manager.activate();  // Try Again
  EXPECT_EQ(manager.failureReason(), std::nullopt);
  EXPECT_EQ(backend.submissions.size(), 1u);
}

}  // namespace
}  // namespace vidlark
